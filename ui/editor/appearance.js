// The editor's look: Markdown highlighting and a theme over the page's colours, light or dark.
import { codemirror } from './codemirror.js';

export function markdownHighlighting() {
  var cm = codemirror();
  return cm.syntaxHighlighting(cm.HighlightStyle.define([
    { tag: cm.tags.heading, fontWeight: 'bold', color: 'var(--md-heading-color, inherit)' },
    { tag: cm.tags.strong, fontWeight: 'bold' },
    { tag: cm.tags.emphasis, fontStyle: 'italic' },
    { tag: cm.tags.strikethrough, textDecoration: 'line-through' },
    { tag: [cm.tags.link, cm.tags.url], color: 'var(--md-link, #3b82f6)' },
    { tag: cm.tags.monospace, fontFamily: 'Consolas, "Courier New", monospace' },
    { tag: cm.tags.quote, color: 'var(--md-bq-text, #6a737d)' },
    { tag: cm.tags.processingInstruction, opacity: '0.45' },
    { tag: cm.tags.contentSeparator, opacity: '0.5' }
  ]));
}

var THEME_RULES = {
  '&': { height: '100%', backgroundColor: 'transparent', color: 'var(--md-text, inherit)' },
  '&.cm-focused': { outline: 'none' },
  '.cm-scroller': { fontFamily: 'inherit', fontSize: 'inherit', lineHeight: 'inherit' },
  '.cm-content': { padding: '40px 0 8px 0' },
  '.cm-line': { padding: '0 8px' },
  '.cm-gutters': {
    backgroundColor: 'var(--md-code-bg, transparent)', borderRight: '1px solid var(--md-pre-border, #e0e0e0)',
    opacity: '0.3', userSelect: 'none'
  },
  '.cm-lineNumbers .cm-gutterElement': { fontSize: '0.75em', padding: '0 6px 0 4px', minWidth: '24px' },
  '.cm-cursor, .cm-dropCursor': { borderLeft: '2px solid var(--md-text, currentColor)' },
  '&.cm-focused > .cm-scroller > .cm-selectionLayer .cm-selectionBackground, .cm-selectionBackground, .cm-content ::selection':
    { backgroundColor: 'rgba(64,128,255,.28)' },
  '.md-editor-findhit': { backgroundColor: 'rgba(255,159,10,.5)', borderRadius: '2px' }
};

// "dark" or "light" (anything else).
export function themeNamed(name) {
  return name === 'dark' ? 'dark' : 'light';
}

export function editorTheme(name) {
  return codemirror().EditorView.theme(THEME_RULES, { dark: name === 'dark' });
}
