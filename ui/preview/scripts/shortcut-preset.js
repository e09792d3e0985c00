// Remembers the shortcut preset last applied, unless the page already knows one.
(function () {
  'use strict';
  var preset = (window.__mdUiSettings || {}).shortcut_preset;
  if (typeof preset !== 'string') return;
  try {
    if (localStorage.getItem('quelto-shortcut-preset') === null) localStorage.setItem('quelto-shortcut-preset', preset);
  } catch (e) { /* storage unavailable */ }
})();
