// The "/" menu of the page's snippet registry: it opens under a "/" query at the cursor, follows
// the query while it is typed and puts the chosen snippet in place of it.
import { snippetRegistry, lookupSnippet } from './snippets.js';
import { insertTemplate } from './insert-commands.js';

// view() gives the editor's view (null once it is gone); snippets are the writer's own.
export function slashMenu(view, snippets) {
  var timer = 0;

  function slashQuery() {
    var main = view().state.selection.main;
    if (!main.empty) return null;
    var line = view().state.doc.lineAt(main.head);
    var found = snippetRegistry().slashQueryAt(view().state.doc.sliceString(line.from, main.head));
    return found ? { from: line.from + found.slashOffset, to: main.head, query: found.query } : null;
  }

  function apply(item) {
    var found = view() && slashQuery();
    var template = found && item ? lookupSnippet(item.trigger, snippets) : null;
    if (template != null) insertTemplate(view(), template, found.from, found.to);
  }

  function evaluate() {
    timer = 0;
    if (!view()) return;
    var shared = snippetRegistry();
    var menu = shared.slashMenu;
    var found = slashQuery();
    if (!found) { if (menu.isOpen()) menu.close(); return; }
    if (menu.isOpen()) { menu.filter(found.query); return; }
    var where = view().coordsAtPos(found.from) || view().coordsAtPos(found.to);
    if (!where) return;  // not measurable now: the next update tries again
    menu.open({
      x: where.left, y: where.bottom, yTop: where.top, query: found.query,
      items: shared.slashItems(snippets), apply: apply
    });
  }

  function close() {
    var menu = snippetRegistry().slashMenu;
    if (menu.isOpen()) menu.close();
  }

  return {
    // After the text or the selection changed.
    schedule: function () {
      clearTimeout(timer);
      timer = setTimeout(evaluate, 0);
    },
    close: close,
    // The open menu takes its keys (arrows, Enter, Escape).
    key: function (event) {
      var menu = snippetRegistry().slashMenu;
      return menu.isOpen() && menu.key(event);
    },
    destroy: function () {
      clearTimeout(timer);
      close();
    }
  };
}
