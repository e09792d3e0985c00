// Font size and column width of the reading view: 16 px and 900 px at 100 %, changed in steps of
// 10 % (font size between 20 % and 400 %). Kept in local storage ("__md_zoom_fs", "__md_zoom_mw") and
// saved with the UI settings. Ctrl with + - 0 or the wheel sizes the text, Alt with the wheel the column.
(function () {
  'use strict';
  var root = document.documentElement;
  var BASE = { fs: 16, mw: 900 };
  var LIMITS = { fs: [0.2, 4], mw: [0.3, 3] };
  var KEYS = { fs: '__md_zoom_fs', mw: '__md_zoom_mw' };
  var SETTINGS = { fs: 'zoom_fs', mw: 'zoom_mw' };
  var STEP = 0.1;

  // Whole steps only, so repeated changes never drift.
  function clamp(which, value) {
    var rounded = Math.round(value * 10) / 10;
    return Math.min(LIMITS[which][1], Math.max(LIMITS[which][0], rounded));
  }

  function stored(which) {
    var value = NaN;
    try { value = parseFloat(localStorage.getItem(KEYS[which])); } catch (e) { /* storage unavailable */ }
    return isFinite(value) && value > 0 ? clamp(which, value) : 1;
  }

  var factor = { fs: stored('fs'), mw: stored('mw') };

  function apply() {
    root.style.setProperty('--md-fs', BASE.fs * factor.fs + 'px');
    root.style.setProperty('--md-mw', BASE.mw * factor.mw + 'px');
    window.dispatchEvent(new CustomEvent('md-zoom-changed', { detail: { fs: factor.fs, mw: factor.mw } }));
  }

  function set(which, value) {
    value = clamp(which, value);
    if (value === factor[which]) return;
    factor[which] = value;
    try { localStorage.setItem(KEYS[which], String(value)); } catch (e) { /* storage unavailable */ }
    apply();
    var patch = {};
    patch[SETTINGS[which]] = value;
    if (window.__mdUiPersist) window.__mdUiPersist(patch);
  }

  // which: "fs" (font size) or "mw" (column width); factors of the 100 % size.
  window.__mdZoom = {
    get: function (which) { return factor[which]; },
    set: set,
    step: function (which, direction) { set(which, factor[which] + direction * STEP); },
    reset: function (which) { set(which, 1); }
  };

  apply();
  if (window !== window.top) return;  // a preview frame follows its own page's size

  document.addEventListener('keydown', function (event) {
    if (!event.ctrlKey || event.altKey || event.metaKey || event.defaultPrevented) return;
    if (event.key === '+' || event.key === '=') window.__mdZoom.step('fs', 1);
    else if (event.key === '-') window.__mdZoom.step('fs', -1);
    else if (event.key === '0') window.__mdZoom.reset('fs');
    else return;
    event.preventDefault();
  });

  document.addEventListener('wheel', function (event) {
    var which = event.ctrlKey ? 'fs' : event.altKey ? 'mw' : null;
    if (!which || event.deltaY === 0) return;
    event.preventDefault();
    window.__mdZoom.step(which, event.deltaY < 0 ? 1 : -1);
  }, { passive: false });
})();
