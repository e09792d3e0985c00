// Key and mouse bindings of the reading view, and the browser's own keys kept from the page.
(function () {
  'use strict';
  var ui = window.__mdUi;
  var post = ui.post;
  var hook = ui.hook;
  var matches = ui.matches;
  var binding = ui.binding;
  var isTop = window === window.top;

  // ---- leaving the document ----
  function closeDocument() {
    post(window.__mdTabsMode ? 'tab-close' : 'close-window');
  }

  function toggleFullscreen() { post('titlebar:fullscreen'); }

  // Back or forward in the document history, through the editing modes' door.
  function walk(back) { ui.leave(function () { post(back ? 'nav-back' : 'nav-forward'); }); }

  var ESC_AFTER_SETTINGS_RELOAD = 2000;  // ms
  function typing(target) {
    return !!(target && target.closest && target.closest('input, textarea, select, [contenteditable="true"]'));
  }

  document.addEventListener('keydown', function (event) {
    if (event.defaultPrevented || event.isComposing) return;
    if (event.key === 'Escape') {
      if (ui.closeTopLayer()) {
        event.preventDefault();
        return;
      }
      var welcome = hook('__mdWelcomeDialogOpen');
      if (!isTop || ui.editing() || typing(event.target) || (welcome && welcome())) return;
      if ((window.__mdUiSettings || {}).esc_close_doc === false) return;
      // Right after the page was built again for a setting, the key was meant for what the old page
      // showed (the settings panel, say): it closes no document.
      if (Date.now() - (window.__mdReloadedForSettingsAt || 0) < ESC_AFTER_SETTINGS_RELOAD) return;
      event.preventDefault();
      closeDocument();
      return;
    }
    if (!isTop || ui.editing()) return;
    if (matches(binding('fullscreen'), event)) {
      event.preventDefault();
      toggleFullscreen();
    } else if (matches(binding('externalEdit'), event) && hook('__mdOpenExternalEditor')) {
      event.preventDefault();
      hook('__mdOpenExternalEditor')();
    } else if (event.altKey && !event.ctrlKey && !event.metaKey && (event.key === 'ArrowLeft' || event.key === 'ArrowRight')) {
      if (typing(event.target)) return;
      event.preventDefault();
      walk(event.key === 'ArrowLeft');
    } else if (matches('Ctrl+W', event)) {
      event.preventDefault();
      closeDocument();
    } else if (matches('Ctrl+Q', event)) {
      event.preventDefault();
      post('exit');
    }
  });

  // The browser's own keys would open its windows (a new tab or window, history, downloads, the page
  // source, bookmarks, a save or open dialog) inside the program: the page keeps them. Listened for
  // on the window, so every binding of the page's own has had the key first.
  var BROWSER_KEYS = ['Ctrl+T', 'Ctrl+N', 'Ctrl+H', 'Ctrl+J', 'Ctrl+U', 'Ctrl+O', 'Ctrl+S', 'Ctrl+D',
    'Ctrl+Shift+T', 'Ctrl+Shift+N', 'Ctrl+Shift+O', 'Ctrl+Shift+B', 'Ctrl+Shift+Delete'];
  // The print keys run the program's own print: Ctrl+P its PDF export, Ctrl+Shift+P the print dialog,
  // with the page prepared for paper either way; a frame asks the page it is part of.
  var PRINT_KEYS = [['Ctrl+P', 'exportPdf'], ['Ctrl+Shift+P', 'printPage']];
  window.addEventListener('keydown', function (event) {
    var print = PRINT_KEYS.find(function (entry) { return matches(entry[0], event); });
    if (print) {
      event.preventDefault();
      var owner = isTop ? ui : window.top.__mdUi;
      if (owner && owner[print[1]]) owner[print[1]]();
      return;
    }
    if (BROWSER_KEYS.some(function (keys) { return matches(keys, event); })) event.preventDefault();
  });

  // The mouse's back and forward buttons walk the document history.
  document.addEventListener('mouseup', function (event) {
    if (!isTop || (event.button !== 3 && event.button !== 4)) return;
    event.preventDefault();
    walk(event.button === 3);
  });
})();
