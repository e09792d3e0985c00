// The context menu of the open block in in-place editing: links, formatting, paragraph kinds,
// insertions, the clipboard and the list of the editor's keys, in the page's own menus.
(function () {
  'use strict';
  var ui = window.__mdUi;
  var commands = window.__mdLiveCommands;
  if (!ui || !commands || window.__mdExportStatic || window !== window.top) return;

  function item(key, run, disabled) { return { key: 'liveEdit.menu.' + key, run: run, disabled: !!disabled }; }

  function wrapping(key, open, close) { return item(key, function () { commands.wrap(open, close); }); }
  function marking(key, marker) { return item(key, function () { commands.lineMark(marker); }); }
  function inserting(key, trigger) { return item(key, function () { commands.blockSnippet(trigger); }); }

  var CALLOUTS = [['calloutNote', 'note'], ['calloutTip', 'tip'], ['calloutImportant', 'important'],
    ['calloutWarning', 'warning'], ['calloutCaution', 'caution']];

  // The Markdown of the selection, also as the rich text and the HTML the page would show for it.
  function copyMoreItems(selected) {
    var none = !selected;
    var rendered = function (kind) {
      return function () { if (window.__mdCopyMarkdownAs) window.__mdCopyMarkdownAs(selected, kind); };
    };
    return [
      item('copyMd', function () { commands.copy(false); }, none),
      item('copyRichHtml', rendered('rich'), none || !window.__mdCopyMarkdownAs),
      item('copyHtmlSrc', rendered('html'), none || !window.__mdCopyMarkdownAs)
    ];
  }

  function menuItems() {
    var selected = commands.selectedText();
    var headings = [1, 2, 3, 4, 5, 6].map(function (level) { return marking('h' + level, '#'.repeat(level) + ' '); });
    return [
      item('insertLink', commands.link),
      item('insertExternalLink', commands.webLink),
      '-',
      // The comment's markers are escaped: no page script may hold them as they are.
      { key: 'liveEdit.menu.format', items: [
        wrapping('bold', '**'), wrapping('italic', '*'), wrapping('strikethrough', '~~'), wrapping('highlight', '=='),
        wrapping('code', '`'), wrapping('math', '$'), wrapping('comment', '\x3c!-- ', ' --\x3e'), '-',
        item('clearFormat', commands.clearFormat)
      ] },
      { key: 'liveEdit.menu.paragraph', items: [
        marking('bulletList', '- '), marking('orderedList', '1. '), marking('taskList', '- [ ] '), '-'
      ].concat(headings, [marking('body', ''), '-', marking('quote', '> ')]) },
      { key: 'liveEdit.menu.insert', items: [
        item('footnote', commands.footnote), inserting('table', 'table'),
        { key: 'liveEdit.menu.callout', items: CALLOUTS.map(function (kind) { return inserting(kind[0], kind[1]); }) },
        inserting('hr', 'hr'), inserting('codeBlock', 'code'), inserting('mathBlock', 'math')
      ] },
      '-',
      item('cut', function () { commands.copy(true); }, !selected),
      item('copy', function () { commands.copy(false); }, !selected),
      { key: 'liveEdit.menu.copyMore', disabled: !selected, items: copyMoreItems(selected) },
      item('paste', function () { commands.paste(false); }),
      item('pastePlain', function () { commands.paste(true); }),
      item('selectAll', commands.selectAll),
      '-',
      item('shortcuts', shortcutsDialog)
    ];
  }

  // ---- the editor's keys ----
  // Action of the key bindings (or a fixed key), label.
  var KEYS = [
    ['Ctrl+B', 'editMode.shortcutBold'], ['Ctrl+I', 'editMode.shortcutItalic'], ['Ctrl+U', 'editMode.shortcutUnderline'],
    [{ action: 'strike' }, 'editMode.shortcutStrike'],
    [{ action: 'highlight' }, 'editMode.shortcutHighlight'],
    [{ action: 'inlineCode' }, 'editMode.shortcutInlineCode'],
    [{ action: 'quote' }, 'editMode.shortcutQuote'],
    [{ action: 'listCycle' }, 'editMode.shortcutList'],
    [{ action: 'table' }, 'editMode.shortcutTable'],
    [{ action: 'link' }, 'editMode.shortcutLink'],
    [{ action: 'clearFormat' }, 'liveEdit.menu.clearFormat'],
    ['Ctrl+S', 'editMode.shortcutSave'], ['/', 'editMode.shortcutSlash'], ['Enter', 'editMode.shortcutEnter'],
    ['Esc', 'editMode.shortcutEscMulti'], [{ action: 'liveEdit' }, 'liveEdit.exit']
  ];

  function keysOf(entry) {
    if (typeof entry === 'string') return entry;
    return ui.binding(entry.action);
  }

  function shortcutsDialog() {
    var body = ui.el('table', '__md_le_keys');
    KEYS.forEach(function (entry) {
      var keys = keysOf(entry[0]);
      if (!keys) return;
      var row = body.insertRow();
      row.appendChild(ui.el('td', null, ui.t(entry[1])));
      row.appendChild(ui.el('td')).appendChild(ui.el('kbd', null, keys));
    });
    ui.styleOnce('__md_le_keys_style', '.__md_le_keys, .__md_le_keys td { border: 0; background: none; }' +
      ' .__md_le_keys td { padding: 3px 16px 3px 0; } .__md_le_keys kbd { font: 12px monospace; }');
    ui.dialog({ name: 'live_keys', titleKey: 'liveEdit.menu.shortcuts', body: body, onClose: function () {
      var open = commands.editor();
      if (open) open.focus();  // the menu that opened the dialog is gone: the block takes the keys again
    } });
  }

  document.addEventListener('contextmenu', function (event) {
    var host = event.target.closest && event.target.closest('.__md_le_block');
    if (!host || !commands.view()) return;
    event.preventDefault();
    ui.menu(menuItems(), event.clientX, event.clientY);
  });
})();
