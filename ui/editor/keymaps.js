// The editor's key bindings, all through CodeMirror's keymaps: the Markdown keys and the page's own
// bindings before everything else, then the library's defaults (less the keys the page keeps) and
// the multi-cursor keys.
import { codemirror } from './codemirror.js';
import { wrapInline, clearFormat } from './inline-format.js';
import { cycleList, quoteLines, outdent, insertSpaces, newlineWithContinuation } from './line-commands.js';
import { selectAllOccurrences, insertLineAbove, layeredEscape } from './multi-cursor.js';

var IS_MAC = /Mac|iPhone|iPad/.test(navigator.platform || '');

function composing(event) { return event.isComposing || event.keyCode === 229; }

// A key of ours is the writer's once matched: taken whatever the command makes of it, never
// while an input method composes.
function taken(command) {
  return function (view) {
    if (view.composing) return false;
    command(view);
    return true;
  };
}

// The page's shortcut registry: each action's key as the writer set it in the settings.
function pageShortcuts() {
  var match = window.__mdMatchEditShortcut;
  return typeof match === 'function' ? match : null;
}

// Without the page's registry the actions keep their built-in keys.
function unlessPageShortcuts(command) {
  var run = taken(command);
  return function (view) { return !pageShortcuts() && run(view); };
}

// editor: { save(), insertTable(view), insertLink(view), slashMenuKey(event) }.
export function markdownKeymap(editor) {
  var actions = {
    strike: wrapInline('~~'),
    highlight: wrapInline('=='),
    inlineCode: wrapInline('`'),
    table: editor.insertTable,
    link: editor.insertLink,
    listCycle: cycleList,
    quote: quoteLines,
    clearFormat: clearFormat
  };
  var save = function () { editor.save(); };
  // The order counts: the open "/" menu has every key first, the fixed keys come before the
  // page's bindings, and those before Enter and the library's own keys.
  return [
    { any: function (view, event) { return !composing(event) && editor.slashMenuKey(event); } },
    { key: 'Tab', run: taken(insertSpaces), shift: taken(outdent) },
    { key: 'Mod-s', run: taken(save) },
    { key: 'Mod-Shift-s', run: taken(save) },
    { key: 'Mod-b', run: taken(wrapInline('**')) },
    { key: 'Mod-i', run: taken(wrapInline('*')) },
    { key: 'Mod-u', run: taken(wrapInline('_')) },
    {
      any: function (view, event) {
        var match = pageShortcuts();
        if (!match || composing(event)) return false;
        for (var action in actions) {
          if (match(event, action)) return taken(actions[action])(view);
        }
        return false;
      }
    },
    { key: 'Mod-Shift-x', run: unlessPageShortcuts(actions.strike) },
    { key: 'Mod-t', run: unlessPageShortcuts(actions.table) },
    { key: 'Mod-k', run: unlessPageShortcuts(actions.link) },
    { key: 'Mod-l', run: unlessPageShortcuts(actions.listCycle) },
    { key: 'Enter', run: taken(newlineWithContinuation) }
  ];
}

// Keys the page keeps: font size, column width, history back and forward.
function reserved(binding) {
  var name = (IS_MAC ? binding.mac || binding.key : binding.key) || '';
  return /^Alt-Arrow(Up|Down|Left|Right)$/.test(name) || /^Ctrl-Arrow(Up|Down|Left|Right)$/.test(name) ||
    name.indexOf('Mod-Alt-Arrow') === 0 || name === 'Mod-/';
}
function allowed(bindings) { return bindings.filter(function (binding) { return !reserved(binding); }); }

export function libraryKeymap() {
  var cm = codemirror();
  return [{ key: 'Escape', run: layeredEscape }]
    .concat(allowed(cm.defaultKeymap.filter(function (binding) { return binding.key !== 'Escape'; })))
    .concat(cm.historyKeymap);
}

export function multiCursorKeymap() {
  var cm = codemirror();
  return allowed([
    { key: 'Mod-d', run: cm.selectNextOccurrence, preventDefault: true },
    { key: 'Mod-Shift-l', run: selectAllOccurrences, preventDefault: true },
    { key: 'Mod-Shift-ArrowUp', mac: 'Ctrl-Shift-ArrowUp', run: cm.moveLineUp },
    { key: 'Mod-Shift-ArrowDown', mac: 'Ctrl-Shift-ArrowDown', run: cm.moveLineDown },
    { key: 'Mod-Shift-Enter', run: insertLineAbove }
  ]);
}
