// Commands of several cursors: every occurrence selected, a line above each, Escape back to one.
import { codemirror } from './codemirror.js';
import { wordAt } from './text.js';

var MAX_OCCURRENCES = 1000;

export function selectAllOccurrences(view) {
  var cm = codemirror();
  var state = view.state;
  var main = state.selection.main;
  var span = main.empty ? wordAt(state.doc, main.head) : { from: main.from, to: main.to };
  if (!span) return false;
  var needle = state.doc.sliceString(span.from, span.to);
  if (!needle || needle.indexOf('\n') >= 0) return false;
  var text = state.doc.toString();
  var ranges = [];
  var mainIndex = 0;
  for (var at = text.indexOf(needle); at >= 0 && ranges.length < MAX_OCCURRENCES; at = text.indexOf(needle, at + needle.length)) {
    if (at === span.from) mainIndex = ranges.length;
    ranges.push(cm.EditorSelection.range(at, at + needle.length));
  }
  view.dispatch({ selection: cm.EditorSelection.create(ranges, mainIndex) });
  return true;
}

export function insertLineAbove(view) {
  var cm = codemirror();
  var state = view.state;
  view.dispatch(state.update(state.changeByRange(function (range) {
    var line = state.doc.lineAt(range.head);
    return { changes: { from: line.from, insert: state.lineBreak }, range: cm.EditorSelection.cursor(line.from) };
  }), { scrollIntoView: true, userEvent: 'input' }));
  return true;
}

// With several cursors Escape goes back to the main one; with one it belongs to the page.
export function layeredEscape(view) {
  var cm = codemirror();
  var selection = view.state.selection;
  if (selection.ranges.length <= 1) return false;
  view.dispatch({ selection: cm.EditorSelection.create([selection.main]) });
  return true;
}
