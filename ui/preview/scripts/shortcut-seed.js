// Copies the key bindings of the UI settings into the local-storage entry "quelto-shortcuts" (a JSON
// object keyed by action), filling only the actions the entry does not hold yet.
(function () {
  'use strict';
  var settings = window.__mdUiSettings || {};
  var ACTIONS = {
    shortcut_live_edit: 'liveEdit',
    shortcut_dual_edit: 'dualEdit',
    shortcut_external_edit: 'externalEdit',
    shortcut_strike: 'strike',
    shortcut_quote: 'quote',
    shortcut_inline_code: 'inlineCode',
    shortcut_link: 'link',
    shortcut_table: 'table',
    shortcut_list_cycle: 'listCycle',
    shortcut_settings: 'settings',
    shortcut_toc_toggle: 'tocToggle',
    shortcut_clear_format: 'clearFormat',
    shortcut_fullscreen: 'fullscreen',
    shortcut_highlight: 'highlight',
    shortcut_reload: 'reload'
  };
  try {
    var stored = {};
    try { stored = JSON.parse(localStorage.getItem('quelto-shortcuts') || '{}') || {}; } catch (e) { stored = {}; }
    if (typeof stored !== 'object' || Array.isArray(stored)) stored = {};
    var changed = false;
    Object.keys(ACTIONS).forEach(function (key) {
      var binding = settings[key];
      if (typeof binding !== 'string' || Object.prototype.hasOwnProperty.call(stored, ACTIONS[key])) return;
      stored[ACTIONS[key]] = binding;
      changed = true;
    });
    if (changed) localStorage.setItem('quelto-shortcuts', JSON.stringify(stored));
  } catch (e) { /* storage unavailable */ }
})();
