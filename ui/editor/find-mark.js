// The mark of the find bar's current match; any edit takes it away.
import { codemirror } from './codemirror.js';

// { field: the extension, set(range or null): the effect that moves or clears the mark }.
export function findMark() {
  var cm = codemirror();
  var setMark = cm.StateEffect.define();
  var mark = cm.Decoration.mark({ class: 'md-editor-findhit' });
  var field = cm.StateField.define({
    create: function () { return cm.Decoration.none; },
    update: function (marks, tr) {
      if (tr.docChanged) marks = cm.Decoration.none;
      tr.effects.forEach(function (effect) {
        if (!effect.is(setMark)) return;
        marks = effect.value ? cm.Decoration.set([mark.range(effect.value.from, effect.value.to)]) : cm.Decoration.none;
      });
      return marks;
    },
    provide: function (f) { return cm.EditorView.decorations.from(f); }
  });
  return { field: field, set: function (range) { return setMark.of(range); } };
}
