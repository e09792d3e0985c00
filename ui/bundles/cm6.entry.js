// The CodeMirror 6 library of the split editor and the comparison window, on one global object.
import {
  EditorState, Compartment, StateField, StateEffect, Prec, EditorSelection, Transaction
} from '@codemirror/state';
import {
  EditorView, keymap, lineNumbers, Decoration, highlightActiveLine, drawSelection, dropCursor,
  rectangularSelection, crosshairCursor, ViewPlugin
} from '@codemirror/view';
import {
  defaultKeymap, history, historyField, historyKeymap, undo, redo, moveLineUp, moveLineDown
} from '@codemirror/commands';
import { selectNextOccurrence } from '@codemirror/search';
import { syntaxHighlighting, HighlightStyle, defaultHighlightStyle } from '@codemirror/language';
import { markdown, markdownLanguage } from '@codemirror/lang-markdown';
import { tags } from '@lezer/highlight';
import { MergeView, unifiedMergeView } from '@codemirror/merge';

window.__cm6 = {
  EditorState, Compartment, StateField, StateEffect, Prec, EditorSelection, Transaction,
  EditorView, keymap, lineNumbers, Decoration, highlightActiveLine, drawSelection, dropCursor,
  rectangularSelection, crosshairCursor, ViewPlugin,
  defaultKeymap, history, historyField, historyKeymap, undo, redo, moveLineUp, moveLineDown,
  selectNextOccurrence,
  syntaxHighlighting, HighlightStyle, defaultHighlightStyle,
  markdown, markdownLanguage, tags,
  MergeView, unifiedMergeView
};
