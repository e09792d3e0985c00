// The reading view's context menu; entries of later parts appear once their hook exists.
(function () {
  'use strict';
  var ui = window.__mdUi;
  var post = ui.post;
  var hook = ui.hook;
  var t = ui.t;
  var toast = ui.toast;
  var root = document.documentElement;
  var isTop = window === window.top;

  function selectionText() {
    var selection = document.getSelection();
    return selection ? selection.toString() : '';
  }

  function selectDocument() {
    var selection = document.getSelection();
    var range = document.createRange();
    range.selectNodeContents(document.body);
    selection.removeAllRanges();
    selection.addRange(range);
  }

  function editEntries() {
    var loadEdit = hook('__mdLoadEditJs');
    if (!loadEdit && !hook('__mdEnterLiveEdit')) return [];
    function enter(name) {
      return function () {
        (loadEdit ? loadEdit() : Promise.resolve()).then(function () {
          var enterMode = hook(name);
          if (!enterMode) throw new Error(name);
          enterMode();
        }).catch(function () { toast(t('editjs.loadFailed'), 'error'); });
      };
    }
    var items = [
      { key: 'previewMenu.editLive', run: enter('__mdEnterLiveEdit') },
      { key: 'previewMenu.editWithBuiltIn', run: enter('__mdEnterSplitEdit') }
    ];
    if (hook('__mdOpenExternalEditor')) items.push({ key: 'previewMenu.editWithExternal', run: hook('__mdOpenExternalEditor') });
    return [{ key: 'previewMenu.edit', items: items }];
  }

  function themeEntries() {
    if (!hook('__mdSetTheme')) return [];
    var choice = root.getAttribute('data-theme-choice') || 'system';
    return [{
      key: 'previewMenu.theme',
      items: ['system', 'light', 'dark'].map(function (theme) {
        return { key: 'previewMenu.theme.' + theme, checked: choice === theme, run: function () { window.__mdSetTheme(theme); } };
      })
    }];
  }

  // An entry of a later part of the program: shown once the part defines its hook.
  function hooked(key, name) {
    var run = hook(name);
    return run ? [{ key: key, run: function () { run(); } }] : [];
  }

  function contextMenuItems() {
    var host = !!window.ipc;
    var server = !window.__mdExportStatic;
    var items = [];
    if (host) items.push({ key: 'previewMenu.navBack', run: function () { post('nav-back'); } },
      { key: 'previewMenu.navFwd', run: function () { post('nav-forward'); } }, '-');
    var copyMore = hook('__mdCopyMoreItems');  // the rich-text copy offers its formats here
    items.push({ key: 'previewMenu.copy', disabled: !selectionText(), run: function () { document.execCommand('copy'); } });
    if (copyMore) items.push({ key: 'previewMenu.copyMore', disabled: !selectionText(), items: copyMore() });
    items.push({ key: 'previewMenu.selectAll', run: selectDocument }, '-');
    if (host) items.push({ key: 'previewMenu.openFile', run: function () { post('pick-md-file'); } });
    if (host && server && window.__mdDocPath) items.push({ key: 'previewMenu.newFile', run: window.__mdOpenNewFileDialog });
    items.push('-');
    if (server) Array.prototype.push.apply(items, editEntries());
    Array.prototype.push.apply(items, themeEntries());
    Array.prototype.push.apply(items, hooked('previewMenu.appearanceSettings', '__mdOpenSettings'));
    Array.prototype.push.apply(items, hooked('previewMenu.viewMindmap', '__mdOpenMindmap'));
    items.push('-');
    Array.prototype.push.apply(items, hooked('previewMenu.history', '__mdOpenVersionHistory'));
    var favorites = hook('__mdFavoriteMenuItems');  // the library's favourites
    if (favorites) items.push({ key: 'previewMenu.favoriteGroup', items: favorites() });
    var exports = [{ key: 'previewMenu.exportPdf', run: ui.exportPdf }, { key: 'previewMenu.print', run: ui.printPage }];
    Array.prototype.push.apply(exports, hooked('previewMenu.exportHtml', '__mdExportHtml'));
    items.push({ key: 'previewMenu.printOrExport', items: exports }, '-');
    var tools = hook('__mdToolsMenuItems');  // the tools menu
    if (tools) items.push({ key: 'previewMenu.tools', items: tools() });
    items.push({ key: 'previewMenu.about', run: window.__mdOpenAbout });
    return items;
  }

  document.addEventListener('contextmenu', function (event) {
    if (event.defaultPrevented || !isTop || ui.editing() || ui.chrome(event.target)) return;
    if (event.target.closest && event.target.closest('input, textarea, [contenteditable="true"]')) return;
    event.preventDefault();
    ui.menu(contextMenuItems(), event.clientX, event.clientY);
  });
})();
