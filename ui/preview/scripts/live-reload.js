// Follows the tab's page events over one event stream (shared with the title-bar script through
// window.__mdPageEvents) and keeps the document, theme, colours and language of the page current.
(function () {
  'use strict';
  if (document.currentScript) document.currentScript.id = '__md_live_reload';  // marks where the document ends
  var isTop = window === window.top;
  var handlers = [];
  var resumeHandlers = [];
  var lastFullReload = 0;
  var reloadPending = 0;
  var forSettings = false;
  var SETTINGS_RELOAD = '__md_settings_reload';

  // Full reloads are throttled to one per 500 ms.
  function fullReload() {
    var wait = lastFullReload + 500 - Date.now();
    if (wait > 0) {
      clearTimeout(reloadPending);
      reloadPending = setTimeout(fullReload, wait);
      return;
    }
    lastFullReload = Date.now();
    if (forSettings) rememberForSettings();
    location.reload();
  }

  // ---- a page built again in new settings (a language) comes back as it was ----
  // What the user had open is kept for the page that follows, which opens it again.
  function rememberForSettings() {
    var state = { settingsOpen: !!document.getElementById('__md_dialog_settings') };
    try { sessionStorage.setItem(SETTINGS_RELOAD, JSON.stringify(state)); } catch (e) { /* storage unavailable */ }
  }

  // Through the editing modes' door: unsaved text is saved first, or the page stays as it is.
  function reloadForSettings() {
    var go = function () {
      forSettings = true;
      fullReload();
    };
    if (editing() && typeof window.__mdEditDoor === 'function') window.__mdEditDoor(go);
    else go();
  }

  function comeBackAsBefore() {
    var state = null;
    try {
      state = JSON.parse(sessionStorage.getItem(SETTINGS_RELOAD) || 'null');
      sessionStorage.removeItem(SETTINGS_RELOAD);
    } catch (e) { /* storage unavailable or the entry unreadable */ }
    if (!state) return;
    // A key pressed to close what the old page showed may reach this page: for a moment, Esc is
    // nobody's (the common UI asks).
    window.__mdReloadedForSettingsAt = Date.now();
    if (state.settingsOpen && typeof window.__mdOpenSettings === 'function') window.__mdOpenSettings();
  }

  function editing() {
    return typeof window.__mdEditingActive === 'function' && !!window.__mdEditingActive();
  }

  // An editing mode handles the events it knows itself; it answers true when it did.
  function editorTook(text) {
    return typeof window.__mdEditorPageEvent === 'function' && window.__mdEditorPageEvent(text) === true;
  }

  function refreshInPlace(swap) {
    var attempt = swap || window.__mdNormalExternalRefresh;
    // A windowed body changes only the units that changed.
    if (!swap && window.__mdWindowed) {
      window.__mdWindowed.refresh().then(function (done) { if (!done) fullReload(); }, fullReload);
      return;
    }
    // A large page starts afresh, its first screen at once and the rest in slices: a refresh in
    // place would read and compare the whole document in one go.
    if (typeof attempt !== 'function' || window.__mdBodyComplete) { fullReload(); return; }
    attempt().then(function (done) { if (!done) fullReload(); }, fullReload);
  }

  function documentChanged() {
    if (!isTop || editorTook('reload')) return;
    if (editing() || Date.now() < (window.__mdSuppressReloadUntil || 0)) return;
    refreshInPlace();
  }

  // The page's document path named the previous document. Until the server names the new one, the
  // routes that take a path fall back to the tab's own document.
  function followDocumentPath() {
    window.__mdDocPath = '';
    fetch('/_mdlink/current', { cache: 'no-store' }).then(function (response) { return response.json(); })
      .then(function (answer) {
        if (answer && typeof answer.current_path === 'string') window.__mdDocPath = answer.current_path;
      })
      .catch(function () { /* the routes take the tab's document */ });
  }

  function documentSwitched() {
    if (window.__mdNewTabHost) { fullReload(); return; }
    if (editorTook('doc-switch')) return;  // the editing mode follows once its text is safe
    if (editing()) { fullReload(); return; }
    if (typeof window.__mdPositionFlush === 'function') window.__mdPositionFlush();
    refreshInPlace(function () {
      return (window.__mdSwapFromServer ? window.__mdSwapFromServer() : Promise.resolve(false)).then(function (done) {
        if (!done) return false;
        followDocumentPath();
        if (typeof window.__mdSetShownSource === 'function') window.__mdSetShownSource(null);
        if (typeof window.__mdRefreshTitle === 'function') window.__mdRefreshTitle();
        if (typeof window.__mdPositionRestore === 'function') window.__mdPositionRestore();
        return true;
      });
    });
  }

  var lastCursorBlock = null;
  var lastCursorAt = 0;
  function followCursor(line) {
    if (!isTop || editing() || !(line > 0)) return;
    var target = null;
    var blocks = document.querySelectorAll('[data-md-line]');
    for (var i = 0; i < blocks.length; i++) {
      var at = parseInt(blocks[i].getAttribute('data-md-line'), 10);
      if (at <= line && (!target || at >= parseInt(target.getAttribute('data-md-line'), 10))) target = blocks[i];
    }
    if (!target) return;
    if (target === lastCursorBlock && Date.now() - lastCursorAt < 600) return;
    var box = target.getBoundingClientRect();
    var visible = box.bottom > 0 && box.top < window.innerHeight;
    if (visible) return;
    lastCursorBlock = target;
    lastCursorAt = Date.now();
    target.scrollIntoView({ block: 'center', behavior: 'smooth' });
  }

  function storeAndApply(key, value, apply) {
    try { localStorage.setItem(key, value); } catch (e) { /* storage unavailable */ }
    if (typeof apply === 'function') apply(value);
  }

  function afterPrefix(text, prefix) { return text.indexOf(prefix) === 0 ? text.slice(prefix.length) : null; }

  function onPageEvent(text) {
    var value;
    switch (text) {
      case 'reload':
      case 'preview-update':
        documentChanged();
        return;
      case 'live-push':
        if (isTop && !editing()) refreshInPlace();
        return;
      case 're-render':
        if (!isTop || editorTook('re-render') || editing()) return;
        refreshInPlace(function () {
          if (typeof window.__mdSetShownSource === 'function') window.__mdSetShownSource(null);
          return window.__mdSwapFromServer ? window.__mdSwapFromServer() : Promise.resolve(false);
        });
        return;
      case 'doc-switch':
        documentSwitched();
        return;
      case 'custom-css':
        if (typeof window.__mdReloadCustomCss === 'function') window.__mdReloadCustomCss();
        return;
    }
    if ((value = afterPrefix(text, 'live-cursor:')) !== null) followCursor(parseInt(value, 10));
    else if ((value = afterPrefix(text, 'lang-changed:')) !== null) { if (value !== window.__lang) reloadForSettings(); }
    else if ((value = afterPrefix(text, 'color-scheme:')) !== null) storeAndApply('quelto-color-scheme', value, window.__mdApplyColorScheme);
    else if ((value = afterPrefix(text, 'theme-changed:')) !== null) storeAndApply('quelto-theme', value, window.__mdApplyTheme);
    else if ((value = afterPrefix(text, 'open-failed:')) !== null) { if (isTop && window.__mdToast) window.__mdToast(value, 'error'); }
  }

  // ---- the stream ----
  var events = window.__mdEventStream({
    message: function (data) {
      handlers.forEach(function (handler) {
        try { handler(data); } catch (e) { setTimeout(function () { throw e; }); }
      });
    },
    missed: catchUp,
    broken: fullReload
  });

  window.__mdPageEvents = {
    subscribe: function (handler) { handlers.push(handler); },
    // Called when a suspended stream opens again: what was sent meanwhile never arrived.
    onResume: function (handler) { resumeHandlers.push(handler); }
  };
  handlers.push(onPageEvent);

  window.__mdSseSuspend = events.suspend;
  window.__mdSseResume = function () {
    events.resume();
    try {
      if (window.__mdApplyColorScheme) window.__mdApplyColorScheme(localStorage.getItem('quelto-color-scheme') || '');
      if (window.__mdApplyTheme) window.__mdApplyTheme(localStorage.getItem('quelto-theme') || 'system');
    } catch (e) { /* storage unavailable */ }
    resumeHandlers.forEach(function (handler) {
      try { handler(); } catch (e) { setTimeout(function () { throw e; }); }
    });
  };

  // What the page missed while no stream of it was open: a page built before a language or settings
  // change is built again (an editing mode keeps its page: the edits come first); else a missed
  // document change is refreshed as it would have been.
  function catchUp(answer) {
    if (answer.settings === true && isTop && !editing()) reloadForSettings();
    else if (answer.reload === true) onPageEvent('reload');
  }

  // ---- reports to an external editor ----
  function blockLine(node) {
    var el = node && (node.nodeType === 1 ? node : node.parentElement);
    var block = el && el.closest ? el.closest('[data-md-line]') : null;
    return block ? parseInt(block.getAttribute('data-md-line'), 10) : 0;
  }

  function report(path, payload) {
    fetch(path, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(payload) })
      .catch(function () { /* the editor is gone: nothing to tell */ });
  }

  if (window.__mdLiveCapable && isTop && !window.__mdExportStatic) {
    var down = null;
    document.addEventListener('mousedown', function (event) {
      down = event.button === 0 ? { x: event.clientX, y: event.clientY } : null;
    });
    document.addEventListener('click', function (event) {
      if (!down || editing() || Math.abs(event.clientX - down.x) > 4 || Math.abs(event.clientY - down.y) > 4) return;
      var line = blockLine(event.target);
      if (line > 0 && !(event.target.closest && event.target.closest('[id^="__md_"]'))) report('/_live/nav', { line: line });
    });
    var selectionTimer = 0;
    document.addEventListener('selectionchange', function () {
      clearTimeout(selectionTimer);
      selectionTimer = setTimeout(function () {
        var selection = document.getSelection();
        if (!selection || selection.isCollapsed || editing()) return;
        var start = blockLine(selection.anchorNode);
        var endNode = selection.focusNode;
        if (selection.anchorNode && endNode && (selection.anchorNode.compareDocumentPosition(endNode) & Node.DOCUMENT_POSITION_PRECEDING)) {
          start = blockLine(endNode);
          endNode = selection.anchorNode;
        }
        if (!(start > 0)) return;
        var endBlock = endNode && (endNode.nodeType === 1 ? endNode : endNode.parentElement);
        endBlock = endBlock && endBlock.closest ? endBlock.closest('[data-md-line]') : null;
        var all = document.querySelectorAll('[data-md-line]');
        var isLast = endBlock && all.length && all[all.length - 1] === endBlock;
        var text = selection.toString();
        report('/_live/select', {
          line_start: start,
          line_end: isLast ? 0 : blockLine(endNode),
          text: text.length > 4000 ? '' : text
        });
      }, 150);
    });
  }

  document.addEventListener('keydown', function (event) {
    var ui = window.__mdUi;  // the user's own binding counts as well
    var reloadKey = event.key === 'F5' || ((event.ctrlKey || event.metaKey) && !event.altKey && (event.key === 'r' || event.key === 'R')) ||
      (ui && ui.matches(ui.binding('reload'), event));
    if (!reloadKey || !isTop) return;
    event.preventDefault();
    if (window.__mdFolderMode || window.__mdExportStatic) { fullReload(); return; }
    fetch('/_reload', { method: 'POST' }).catch(fullReload);
  });

  if (!window.__mdExportStatic) events.open();
  if (isTop && !window.__mdExportStatic) {
    if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', comeBackAsBefore);
    else comeBackAsBefore();
  }
})();
