// One editor in a container: the CodeMirror view with the Markdown keys, the "/" menu, paste, the
// find mark and the geometry cache, behind the methods the editing modes call.
import { codemirror } from './codemirror.js';
import { markdownHighlighting, editorTheme, themeNamed } from './appearance.js';
import { findMark } from './find-mark.js';
import { geometryOf } from './geometry.js';
import { clearFormat } from './inline-format.js';
import { insertSnippet, insertNamedSnippet, insertLinkOrImage } from './insert-commands.js';
import { markdownKeymap, libraryKeymap, multiCursorKeymap } from './keymaps.js';
import { pasteHandler } from './paste.js';
import { slashMenu } from './slash-menu.js';

var IS_MAC = /Mac|iPhone|iPad/.test(navigator.platform || '');

// Ctrl+Z / Ctrl+Y while the focus is elsewhere on the page (not in another field) undo here.
function undoFromThePage(cm, view) {
  return function (event) {
    if (!(event.ctrlKey || event.metaKey) || event.altKey) return;
    var key = String(event.key || '').toLowerCase();
    if (key !== 'z' && key !== 'y') return;
    if (!view() || !view().dom.isConnected || view().hasFocus) return;
    var active = document.activeElement;
    if (active && active.closest && active.closest('input, textarea, select, [contenteditable="true"], [contenteditable=""]')) return;
    event.preventDefault();
    view().focus();
    if (key === 'y' || event.shiftKey) cm.redo(view()); else cm.undo(view());
  };
}

export function create(container, options) {
  var cm = codemirror();
  options = options || {};
  var snippets = Object.assign({}, options.snippets || {});
  var i18n = typeof options.i18n === 'function' ? options.i18n : function (key) { return key; };
  var onSave = typeof options.onSave === 'function' ? options.onSave : null;
  var onChange = typeof options.onChange === 'function' ? options.onChange : null;
  var onScroll = typeof options.onScroll === 'function' ? options.onScroll : null;
  var view = null;
  var currentView = function () { return view; };
  var cachedDoc = null;
  var cachedText = '';
  var menu = slashMenu(currentView, snippets);
  var geometry = geometryOf(currentView);
  var find = findMark();

  container.classList.add('md-editor');
  container.textContent = '';
  container.setAttribute('data-theme', themeNamed(options.theme));
  var area = document.createElement('div');
  area.className = 'md-editor-area';
  container.appendChild(area);

  function getValue() {
    if (cachedDoc !== view.state.doc) {
      cachedDoc = view.state.doc;
      cachedText = cachedDoc.toString();
    }
    return cachedText;
  }

  function save() { return onSave ? onSave(getValue()) : undefined; }

  var themeSlot = new cm.Compartment();
  var historySlot = new cm.Compartment();

  var loading = false;  // a loaded text is no edit: no change to report, no menu to offer
  // Counts the text's changes: whether it changed is asked far more often than its whole string,
  // which for a text of megabytes takes a long task to join.
  var revision = 0;
  function onUpdate(update) {
    if (update.docChanged) revision++;
    if (loading) return;
    if (update.docChanged) {
      if (onChange) onChange();
    }
    if (update.docChanged || update.geometryChanged) geometry.changed();
    if (update.docChanged || update.selectionSet) menu.schedule();
  }

  var extensions = [
    cm.Prec.highest(cm.keymap.of(markdownKeymap({
      save: save,
      insertTable: function (target) { return insertNamedSnippet(target, snippets, 'table'); },
      insertLink: function (target) { return insertLinkOrImage(target, snippets, false); },
      slashMenuKey: menu.key
    }))),
    cm.Prec.highest(cm.EditorView.domEventHandlers({ paste: pasteHandler(i18n) })),
    cm.lineNumbers(),
    historySlot.of(cm.history()),
    cm.EditorView.lineWrapping,
    cm.EditorState.tabSize.of(4),
    cm.EditorView.contentAttributes.of({ spellcheck: 'false', autocorrect: 'off', autocapitalize: 'off' }),
    cm.keymap.of(libraryKeymap()),
    cm.keymap.of(multiCursorKeymap()),
    cm.EditorState.allowMultipleSelections.of(true),
    cm.EditorView.clickAddsSelectionRange.of(function (event) { return IS_MAC ? event.metaKey : event.ctrlKey; }),
    cm.rectangularSelection(),
    cm.drawSelection(),
    cm.markdown({ base: cm.markdownLanguage }),
    markdownHighlighting(),
    themeSlot.of(editorTheme(themeNamed(options.theme))),
    find.field,
    cm.EditorView.updateListener.of(onUpdate)
  ];

  var content = options.content == null ? '' : String(options.content);
  var state = null;
  if (options.initialHistory && cm.historyField) {
    try {
      state = cm.EditorState.fromJSON({
        doc: content, selection: { ranges: [{ anchor: 0, head: 0 }], main: 0 }, hist: options.initialHistory
      }, { extensions: extensions }, { hist: cm.historyField });
    } catch (e) {
      state = null;  // an unusable history starts empty
    }
  }
  if (!state) state = cm.EditorState.create({ doc: content, extensions: extensions });
  view = new cm.EditorView({ state: state, parent: area });

  var onDocumentKeydown = undoFromThePage(cm, currentView);
  function onScrolled() { if (onScroll) onScroll(geometry.topVisibleLine()); }
  document.addEventListener('keydown', onDocumentKeydown, true);
  view.contentDOM.addEventListener('blur', menu.close);
  view.scrollDOM.addEventListener('scroll', onScrolled, { passive: true });

  view.focus();
  view.dispatch({ selection: { anchor: 0 } });
  view.scrollDOM.scrollTop = 0;
  view.requestMeasure();

  function clampOffset(offset) { return Math.min(Math.max(Math.floor(Number(offset) || 0), 0), view.state.doc.length); }

  return {
    getValue: getValue,
    // Another text with a history of its own, as a new editor would show it, but at a fraction of
    // the cost of making one. The view stays: it keeps the line heights it has measured, so
    // showing the text costs the page one layout and not the three of a first measure. The
    // history goes by being taken out and put back.
    load: function (text) {
      menu.close();
      loading = true;
      try {
        view.dispatch({
          changes: { from: 0, to: view.state.doc.length, insert: text == null ? '' : String(text) },
          selection: { anchor: 0 },
          effects: historySlot.reconfigure([])
        });
        view.dispatch({ effects: historySlot.reconfigure(cm.history()) });
      } finally {
        loading = false;
      }
      geometry.invalidate();
    },
    setValue: function (text) {
      view.dispatch({
        changes: { from: 0, to: view.state.doc.length, insert: text == null ? '' : String(text) },
        selection: { anchor: 0 },
        userEvent: 'input.setValue'
      });
    },
    getHistoryJSON: function () {
      if (!cm.historyField) return null;
      try {
        var history = view.state.toJSON({ hist: cm.historyField }).hist;
        return { done: history.done.slice(-100), undone: history.undone.slice(-100) };
      } catch (e) {
        return null;
      }
    },
    // The text as its lines; the lines an edit leaves are the same strings as before it.
    getLines: function () { return view.state.doc.toJSON(); },
    getLineCount: function () { return view.state.doc.lines; },
    getLength: function () { return view.state.doc.length; },
    getRevision: function () { return revision; },
    setSelectionRange: function (start, end) {
      var from = clampOffset(start);
      var to = end == null ? from : Math.max(from, clampOffset(end));
      view.dispatch({ selection: { anchor: from, head: to } });
    },
    getSelectionRange: function () {
      var main = view.state.selection.main;
      return { start: main.from, end: main.to };
    },
    getSelectedText: function () {
      var main = view.state.selection.main;
      return view.state.doc.sliceString(main.from, main.to);
    },
    focus: function () { view.focus(); },
    isFocused: function () { return view.hasFocus; },
    selectAll: function () {
      view.dispatch({ selection: { anchor: 0, head: view.state.doc.length } });
      view.focus();
    },
    getLineTop: geometry.lineTop,
    getTopVisibleLine: geometry.topVisibleLine,
    getScrollTop: function () { return view.scrollDOM.scrollTop; },
    getClientHeight: function () { return geometry.measure().clientHeight; },
    getScrollHeight: function () { return view.scrollDOM.scrollHeight; },
    getLineHeight: geometry.lineHeight,
    getContentDOM: function () { return view.contentDOM; },
    getScrollDOM: function () { return view.scrollDOM; },
    scrollToTop: function (top) { view.scrollDOM.scrollTop = Math.max(0, Number(top) || 0); },
    scrollToLine: function (line) { view.scrollDOM.scrollTop = Math.max(0, geometry.lineTop(line) - geometry.measure().k); },
    refreshLineMetrics: geometry.invalidate,
    showFindMatch: function (start, end) {
      var from = clampOffset(start);
      var to = clampOffset(end);
      view.dispatch({ effects: find.set(to > from ? { from: from, to: to } : null) });
    },
    clearFindMatch: function () { view.dispatch({ effects: find.set(null) }); },
    setTheme: function (name) {
      var theme = themeNamed(name);
      container.setAttribute('data-theme', theme);
      view.dispatch({ effects: themeSlot.reconfigure(editorTheme(theme)) });
      geometry.invalidate();
    },
    insertSnippet: function (template) { return insertSnippet(view, template); },
    insertTable: function () { return insertNamedSnippet(view, snippets, 'table'); },
    insertLink: function () { return insertLinkOrImage(view, snippets, false); },
    insertImage: function () { return insertLinkOrImage(view, snippets, true); },
    clearFormat: function () { return clearFormat(view); },
    undo: function () { return cm.undo(view); },
    redo: function () { return cm.redo(view); },
    save: save,
    updateStatus: function () {},
    destroy: function () {
      document.removeEventListener('keydown', onDocumentKeydown, true);
      view.contentDOM.removeEventListener('blur', menu.close);
      menu.destroy();
      view.destroy();
      view = null;
      container.textContent = '';
    }
  };
}
