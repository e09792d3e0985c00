// Snippets, links and images put in at the cursor.
import { parseTemplate, lookupSnippet } from './snippets.js';
import { LIST_ITEM_PREFIX } from './text.js';
import { dispatchTyped } from './typing.js';

// Puts the template's text over [from, to) and the cursor on its first stop, else after it.
export function insertTemplate(view, template, from, to) {
  var parsed = parseTemplate(String(template == null ? '' : template));
  var at = from + (parsed.stops.length ? parsed.stops[0] : parsed.text.length);
  dispatchTyped(view, { changes: { from: from, to: to, insert: parsed.text }, selection: { anchor: at } });
  view.focus();
  return true;
}

export function insertSnippet(view, template) {
  var main = view.state.selection.main;
  return insertTemplate(view, template, main.from, main.to);
}

// The snippet of that trigger (the writer's own before the shared ones); false when there is none.
export function insertNamedSnippet(view, snippets, trigger) {
  var template = lookupSnippet(trigger, snippets);
  return template == null ? false : insertSnippet(view, template);
}

var IMAGE_NAME = /\.(png|jpg|jpeg|gif|webp|svg|bmp|ico)(\?.*)?$/i;

// An address (the selection, else the line or the list item's text) becomes a link or image to
// itself; anything else gets the link or image snippet around it.
export function insertLinkOrImage(view, snippets, image) {
  var state = view.state;
  var doc = state.doc;
  var main = state.selection.main;
  var line = doc.lineAt(main.head);
  var whole = { from: line.from, to: line.to };
  var target = { from: main.from, to: main.to };
  if (!image) {
    var itemLine = line;
    if (main.head === doc.length && line.length === 0 && line.number > 1) itemLine = doc.line(line.number - 1);
    var prefix = LIST_ITEM_PREFIX.exec(itemLine.text);
    if (prefix) {
      whole = { from: itemLine.from + prefix[0].length, to: itemLine.to };
      var clamp = function (pos) { return Math.min(Math.max(pos, whole.from), whole.to); };
      target = { from: clamp(main.from), to: clamp(main.to) };
      if (target.from > target.to) target.from = target.to = clamp(main.head);
    }
  }
  var selected = doc.sliceString(target.from, target.to);
  var text = selected || doc.sliceString(whole.from, whole.to).trim();
  var direct = image ? IMAGE_NAME.test(text) : /^https?:\/\/\S+/i.test(text) || /^www\.\S+/i.test(text);
  if (direct) {
    var span = selected ? target : whole;
    var link = (image ? '![' : '[') + text + '](' + text + ')';
    dispatchTyped(view, { changes: { from: span.from, to: span.to, insert: link }, selection: { anchor: span.from + link.length } });
    return true;
  }
  view.dispatch({ selection: { anchor: target.from, head: target.to } });
  return insertNamedSnippet(view, snippets, image ? 'img' : 'link');
}
