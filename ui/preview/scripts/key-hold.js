// While a page is being built (again after a settings change, say), the browser acts on every key no
// binding of the page takes yet: Ctrl+S opens its save dialog, F3 is lost. The first script of the
// page holds the keys until the page is parsed, every binding in place, then hands them to it in order.
(function () {
  'use strict';
  var held = [];
  function hold(event) {
    if (!event.isTrusted) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    if (event.type === 'keydown') held.push(event);
  }
  var TYPES = ['keydown', 'keypress', 'keyup'];
  TYPES.forEach(function (type) { window.addEventListener(type, hold, true); });
  document.addEventListener('DOMContentLoaded', function () {
    TYPES.forEach(function (type) { window.removeEventListener(type, hold, true); });
    held.forEach(function (event) {
      (document.activeElement || document.body || document.documentElement).dispatchEvent(new KeyboardEvent('keydown', {
        key: event.key, code: event.code, location: event.location, repeat: event.repeat, ctrlKey: event.ctrlKey,
        shiftKey: event.shiftKey, altKey: event.altKey, metaKey: event.metaKey, bubbles: true, cancelable: true, composed: true
      }));
    });
    held = [];
  });
})();
