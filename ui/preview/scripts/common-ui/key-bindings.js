// Key bindings: "quelto-shortcuts" (seeded from the settings) over the built-in keys.
(function () {
  'use strict';
  var ui = window.__mdUi;

  var DEFAULT_KEYS = {
    liveEdit: 'F2', dualEdit: 'F3', settings: 'Ctrl+,', fullscreen: 'F11', tocToggle: 'Ctrl+Shift+O',
    strike: 'Ctrl+Shift+X', table: 'Ctrl+T', link: 'Ctrl+K', listCycle: 'Ctrl+L'
  };

  function binding(action) {
    var stored = {};
    try { stored = JSON.parse(localStorage.getItem('quelto-shortcuts') || '{}') || {}; } catch (e) { stored = {}; }
    var value = stored[action];
    if (typeof value === 'string') return value;  // an empty text unbinds the action
    return DEFAULT_KEYS[action] || '';
  }

  // Does the key event match a binding such as "Ctrl+Shift+K"? Modifiers must match exactly.
  function matches(keys, event) {
    if (!keys) return false;
    var parts = keys.split('+').map(function (part) { return part.trim().toLowerCase(); });
    var key = parts.pop();
    if (key === '' && keys.slice(-1) === '+') key = '+';
    var want = { ctrl: false, shift: false, alt: false, meta: false };
    parts.forEach(function (part) {
      if (part === 'cmd' || part === 'win') part = 'meta';
      if (part in want) want[part] = true;
    });
    return want.ctrl === event.ctrlKey && want.shift === event.shiftKey && want.alt === event.altKey &&
      want.meta === event.metaKey && String(event.key).toLowerCase() === key;
  }

  // The editors ask through here whether a key event is bound to one of their actions ("strike",
  // "highlight", "inlineCode", "table", "link", "listCycle", "quote", "clearFormat").
  window.__mdMatchEditShortcut = function (event, action) { return matches(binding(action), event); };

  ui.binding = binding;
  ui.matches = matches;
})();
