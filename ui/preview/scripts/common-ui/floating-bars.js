// Floating bars: moved by a grip, their place kept in local storage and the UI settings.
(function () {
  'use strict';
  var ui = window.__mdUi;
  var stored = ui.stored;
  var store = ui.store;

  // One look for every floating bar; each bar's script adds only its own sizes and parts.
  var FLOATING_STYLE = [
    '.__md_floating_bar { position: fixed; z-index: 60; display: flex; align-items: center; gap: 2px;',
    '  background: var(--md-bg, #fff); color: var(--md-text, #333); border: 1px solid var(--md-chrome-border, #e5e7eb);',
    '  border-radius: 8px; box-shadow: 0 4px 14px rgba(0,0,0,.14); user-select: none; }',
    '.__md_floating_bar[hidden] { display: none; }',
    '.__md_floating_bar button { border: 0; border-radius: 5px; background: transparent; color: inherit; cursor: pointer; }',
    '.__md_floating_bar button:hover { background: var(--md-chrome-hover, rgba(0,0,0,.07)); }',
    '.__md_floating_bar .__md_floating_grip { cursor: grab; border-left: 2px dotted var(--md-muted, #999); }'
  ].join('\n');

  // place(left, top) keeps the bar inside the window; the bar starts where it was left, else at
  // fallback() ({ left, top }).
  function floating(bar, grip, storageKey, setting, fallback) {
    ui.styleOnce('__md_floating_bar_style', FLOATING_STYLE);
    bar.classList.add('__md_floating_bar');
    grip.classList.add('__md_floating_grip');
    var margin = 8;
    function place(left, top) {
      bar.style.left = Math.round(Math.min(Math.max(margin, left), window.innerWidth - bar.offsetWidth - margin)) + 'px';
      bar.style.top = Math.round(Math.min(Math.max(margin, top), window.innerHeight - bar.offsetHeight - margin)) + 'px';
    }
    function placeKept() {
      var kept = stored(storageKey);
      var parts = String(kept || '').split(',').map(Number);
      var at = parts.length === 2 && parts.every(isFinite) ? { left: parts[0], top: parts[1] } : fallback();
      place(at.left, at.top);
      return parts.length === 2;
    }
    grip.addEventListener('pointerdown', function (event) {
      event.preventDefault();
      grip.setPointerCapture(event.pointerId);
      var box = bar.getBoundingClientRect();
      var dx = event.clientX - box.left;
      var dy = event.clientY - box.top;
      var move = function (moved) { place(moved.clientX - dx, moved.clientY - dy); };
      var up = function () {
        grip.removeEventListener('pointermove', move);
        grip.removeEventListener('pointerup', up);
        var value = parseInt(bar.style.left, 10) + ',' + parseInt(bar.style.top, 10);
        store(storageKey, value);
        var patch = {};
        patch[setting] = value;
        if (typeof window.__mdUiPersist === 'function') window.__mdUiPersist(patch);
      };
      grip.addEventListener('pointermove', move);
      grip.addEventListener('pointerup', up);
    });
    return { place: place, placeKept: placeKept };
  }

  ui.floating = floating;
})();
