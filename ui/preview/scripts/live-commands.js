// The commands of in-place editing on the open block (formatting, block marks, insertions, the
// clipboard), shared by its toolbar and its context menu: window.__mdLiveCommands.
(function () {
  'use strict';
  var ui = window.__mdUi;
  if (!ui || window.__mdExportStatic || window !== window.top) return;

  function editor() { return typeof window.__mdLiveBlockEditor === 'function' ? window.__mdLiveBlockEditor() : null; }

  // The open block's editor view; none while no block or a table grid is open.
  function view() {
    var open = editor();
    if (!open || typeof open.getContentDOM !== 'function' || !window.__cm6) return null;
    return window.__cm6.EditorView.findFromDOM(open.getContentDOM().closest('.cm-editor'));
  }

  function range(from, to) { return window.__cm6.EditorSelection.range(from, to); }

  // Puts the markers around each selection, or takes them away where they already stand around it.
  function wrap(open, close) {
    var v = view();
    if (!v) return;
    close = close === undefined ? open : close;
    var before = open.length;
    var after = close.length;
    v.dispatch(v.state.changeByRange(function (selected) {
      var doc = v.state.doc;
      var around = selected.from >= before && doc.sliceString(selected.from - before, selected.from) === open &&
        doc.sliceString(selected.to, selected.to + after) === close;
      if (around) {
        return {
          changes: [{ from: selected.from - before, to: selected.from }, { from: selected.to, to: selected.to + after }],
          range: range(selected.from - before, selected.to - before)
        };
      }
      return {
        changes: [{ from: selected.from, insert: open }, { from: selected.to, insert: close }],
        range: range(selected.from + before, selected.to + before)
      };
    }));
    v.focus();
  }

  var LINE_MARK = /^(\s*)(#{1,6}\s+|>\s?|[-*+]\s+\[[ xX]\]\s+|[-*+]\s+|\d+[.)]\s+)?/;

  // Gives every selected line the block marker (heading, list, quote), replacing the one it had; a
  // line that has this marker already loses it.
  function lineMark(marker) {
    var v = view();
    if (!v) return;
    var doc = v.state.doc;
    var changes = [];
    var seen = {};
    v.state.selection.ranges.forEach(function (selected) {
      for (var at = doc.lineAt(selected.from).number; at <= doc.lineAt(selected.to).number; at++) {
        if (seen[at]) continue;
        seen[at] = true;
        var line = doc.line(at);
        var found = LINE_MARK.exec(line.text);
        var had = found[2] || '';
        var from = line.from + found[1].length;
        changes.push({ from: from, to: from + had.length, insert: had.trim() === marker.trim() ? '' : marker });
      }
    });
    v.dispatch({ changes: changes });
    v.focus();
  }

  function snippet(trigger) {
    var open = editor();
    var plugins = window.QueltoSnippetPlugins;
    var found = plugins && typeof plugins.resolve === 'function' ? plugins.resolve(trigger, {}) : null;
    if (!open || !found || typeof open.insertSnippet !== 'function') return;
    open.insertSnippet(found.template);
    open.focus();
  }

  // A block-level insertion starts on a line of its own, after a blank line.
  function blockSnippet(trigger) {
    var v = view();
    if (!v) return;
    var main = v.state.selection.main;
    var line = v.state.doc.lineAt(main.from);
    if (main.empty && line.text.trim()) {
      v.dispatch({ changes: { from: line.to, insert: '\n\n' }, selection: { anchor: line.to + 2 } });
    }
    snippet(trigger);
  }

  // A footnote reference at the caret with the next free number, its definition below the block.
  function footnote() {
    var v = view();
    if (!v) return;
    var source = (typeof window.__mdShownSource === 'function' && window.__mdShownSource()) || '';
    var used = {};
    (source + '\n' + v.state.doc.toString()).replace(/\[\^(\d+)\]/g, function (all, n) { used[n] = true; return all; });
    var n = 1;
    while (used[n]) n++;
    var reference = '[^' + n + ']';
    var definition = '\n\n' + reference + ': ';
    var main = v.state.selection.main;
    var end = v.state.doc.length;
    v.dispatch({
      changes: [{ from: main.to, insert: reference }, { from: end, insert: definition }],
      selection: { anchor: end + reference.length + definition.length }
    });
    v.focus();
  }

  function webLink() {
    var v = view();
    if (!v) return;
    var main = v.state.selection.main;
    var text = v.state.doc.sliceString(main.from, main.to);
    var insert = '[' + text + '](https://)';
    var caret = main.from + insert.length - 1;
    v.dispatch({ changes: { from: main.from, to: main.to, insert: insert }, selection: { anchor: caret } });
    v.focus();
  }

  // ---- the clipboard ----
  function selectedText() {
    var open = editor();
    return open && typeof open.getSelectedText === 'function' ? open.getSelectedText() : '';
  }

  function replaceSelection(text) {
    var v = view();
    if (!v) return;
    v.dispatch(Object.assign(v.state.replaceSelection(text), { userEvent: 'input.paste' }));
    v.focus();
  }

  function failed(key) {
    return function (error) { ui.toast(ui.t(key, { msg: String((error && error.message) || error) }), 'error'); };
  }
  var pasteFailed = failed('liveEdit.menu.pasteFailed');
  var copyFailed = failed('previewMenu.copyRichFailed');

  // Rich text on the clipboard comes in as Markdown, like a paste with the keys.
  function paste(plain) {
    if (!navigator.clipboard) { pasteFailed('clipboard'); return; }
    var convert = window.__mdHtmlToMarkdown;
    var read = plain || typeof convert !== 'function' || !navigator.clipboard.read
      ? navigator.clipboard.readText()
      : navigator.clipboard.read().then(function (items) {
        var rich = items.filter(function (item) { return item.types.indexOf('text/html') >= 0; })[0];
        if (!rich) return navigator.clipboard.readText();
        return rich.getType('text/html').then(function (blob) { return blob.text(); }).then(function (html) {
          return String(convert(html) || '').trim() || navigator.clipboard.readText();
        });
      });
    read.then(function (text) {
      replaceSelection(text);
      if (window.__mdEditorKit) window.__mdEditorKit.notePaste();
    }, pasteFailed);
  }

  function copy(cut) {
    var text = selectedText();
    if (!text || !navigator.clipboard) return;
    navigator.clipboard.writeText(text).then(function () { if (cut) replaceSelection(''); }, copyFailed);
  }

  function selectAll() {
    var open = editor();
    if (open && typeof open.selectAll === 'function') open.selectAll();
  }

  window.__mdLiveCommands = {
    editor: editor, view: view, wrap: wrap, lineMark: lineMark, snippet: snippet, blockSnippet: blockSnippet,
    footnote: footnote, webLink: webLink, selectedText: selectedText, paste: paste, copy: copy, selectAll: selectAll,
    link: function () { var open = editor(); if (open && open.insertLink) open.insertLink(); },
    clearFormat: function () { var open = editor(); if (open && open.clearFormat) open.clearFormat(); }
  };
})();
