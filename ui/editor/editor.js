// The split editor's component: a CodeMirror 6 view (window.__cm6, loaded first) with the Markdown
// commands and keys of quelto, the "/" snippet menu, paste of files and rich text, a find mark and a
// geometry cache that lets scroll synchronisation run without forcing a layout. One global:
// QueltoEditor.
(function () {
  'use strict';
  var VERSION = '2026-09-19-req223-cm6';
  var IS_MAC = /Mac|iPhone|iPad/.test(navigator.platform || '');
  var MAX_UPLOAD = 50 * 1024 * 1024;
  var MAX_OCCURRENCES = 1000;
  var GEOMETRY_LIFETIME = 100;  // ms a measured geometry is trusted without a change

  function escapeHtml(text) {
    return String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
      .replace(/"/g, '&quot;').replace(/'/g, '&#39;');
  }

  // ---- snippets ----
  var BUILTIN_SNIPPETS = {
    table: '| ${1:标题1} | ${2:标题2} |\n| --- | --- |\n| ${3:内容} | ${4:内容} |',
    link: '[${1:描述}](${2:url})',
    img: '![${1:alt}](${2:url})',
    image: '![${1:alt}](${2:url})'
  };

  function registry() {
    var plugins = window.QueltoSnippetPlugins;
    return plugins && typeof plugins.parse === 'function' ? plugins : null;
  }

  // "${n}" and "${n:default}" become their default text; the stops are their offsets ordered by n,
  // the first placeholder of each n counting.
  function parseTemplate(template) {
    var shared = registry();
    if (shared) return shared.parse(template);
    var text = '';
    var found = [];
    var last = 0;
    var placeholder = /\$\{(\d+)(?::([^}]*))?\}/g;
    var match;
    while ((match = placeholder.exec(template))) {
      text += template.slice(last, match.index);
      found.push({ n: Number(match[1]), at: text.length });
      text += match[2] || '';
      last = placeholder.lastIndex;
    }
    text += template.slice(last);
    var seen = {};
    var stops = found.sort(function (a, b) { return a.n - b.n || a.at - b.at; })
      .filter(function (stop) { return seen[stop.n] ? false : (seen[stop.n] = true); })
      .map(function (stop) { return stop.at; });
    return { text: text, stops: stops };
  }

  function lookupSnippet(trigger, userSnippets) {
    var shared = registry();
    if (shared) {
      var resolved = shared.resolve(trigger, userSnippets);
      return resolved ? resolved.template : null;
    }
    if (Object.prototype.hasOwnProperty.call(userSnippets, trigger)) return userSnippets[trigger];
    return Object.prototype.hasOwnProperty.call(BUILTIN_SNIPPETS, trigger) ? BUILTIN_SNIPPETS[trigger] : null;
  }

  // ---- words ----
  function isWordChar(ch) {
    if (!ch) return false;
    if (/[A-Za-z0-9_]/.test(ch)) return true;
    var code = ch.charCodeAt(0);
    return (code >= 0x3400 && code <= 0x4dbf) || (code >= 0x4e00 && code <= 0x9fff) || (code >= 0xf900 && code <= 0xfaff) ||
      (code >= 0x3040 && code <= 0x30ff) || (code >= 0xac00 && code <= 0xd7af);
  }

  // The run of word characters around pos within its line, or null when there is none.
  function wordAt(doc, pos) {
    var line = doc.lineAt(pos);
    var text = line.text;
    var start = pos - line.from;
    var end = start;
    while (start > 0 && isWordChar(text[start - 1])) start--;
    while (end < text.length && isWordChar(text[end])) end++;
    return start === end ? null : { from: line.from + start, to: line.from + end };
  }

  // ---- line commands ----
  var TASK_ITEM = /^\s*([-*+]|\d+[.)])\s+\[[ xX]\]\s+/;
  var BULLET_ITEM = /^\s*[-*+]\s+/;
  var ORDERED_ITEM = /^\s*\d+[.)]\s+/;
  var LIST_ITEM_PREFIX = /^[ \t]*(?:[-*+][ \t]+(?:\[[ xX]\][ \t]+)?|\d{1,9}[.)][ \t]+)/;
  var NEXT_KIND = { plain: 'bullet', bullet: 'ordered', ordered: 'task', task: 'plain' };

  function listKind(text) {
    if (TASK_ITEM.test(text)) return 'task';
    if (BULLET_ITEM.test(text)) return 'bullet';
    if (ORDERED_ITEM.test(text)) return 'ordered';
    return 'plain';
  }

  // A line without its heading prefix, its first quote mark and its list marker; indentation kept.
  function stripLine(text) {
    return text.replace(/^#{1,6}\s+/, '').replace(/>\s?/, '').replace(/^(\s*)(?:[-*+]|\d+[.)])\s+(?:\[[ xX]\]\s+)?/, '$1');
  }

  // Line numbers touched by any selection range, each once, ascending.
  function touchedLines(state) {
    var numbers = {};
    state.selection.ranges.forEach(function (range) {
      var last = state.doc.lineAt(range.to).number;
      for (var n = state.doc.lineAt(range.from).number; n <= last; n++) numbers[n] = true;
    });
    return Object.keys(numbers).map(Number).sort(function (a, b) { return a - b; });
  }

  function create(container, options) {
    var cm = window.__cm6;
    if (!cm) throw new Error('[editor.js] window.__cm6 未加载：cm6.min.js 必须先于 editor.js 注入');
    options = options || {};
    var snippets = Object.assign({}, options.snippets || {});
    var i18n = typeof options.i18n === 'function' ? options.i18n : function (key) { return key; };
    var onSave = typeof options.onSave === 'function' ? options.onSave : null;
    var onChange = typeof options.onChange === 'function' ? options.onChange : null;
    var onScroll = typeof options.onScroll === 'function' ? options.onScroll : null;
    var view = null;
    var menuTimer = 0;
    var cachedDoc = null;
    var cachedText = '';
    var geometry = null;  // { k, clientHeight, at }
    var lineHeight = 0;

    container.classList.add('md-editor');
    container.textContent = '';
    container.setAttribute('data-theme', options.theme === 'dark' ? 'dark' : 'light');
    var area = document.createElement('div');
    area.className = 'md-editor-area';
    container.appendChild(area);

    function dispatchTyped(spec) {
      spec.userEvent = spec.userEvent || 'input.type';
      spec.scrollIntoView = true;
      view.dispatch(spec);
    }

    function runByRange(make) {
      var spec = view.state.changeByRange(make);
      dispatchTyped(spec);
      return true;
    }

    // ---- find mark ----
    var setFindMark = cm.StateEffect.define();
    var findMark = cm.Decoration.mark({ class: 'md-editor-findhit' });
    var findField = cm.StateField.define({
      create: function () { return cm.Decoration.none; },
      update: function (marks, tr) {
        if (tr.docChanged) marks = cm.Decoration.none;
        tr.effects.forEach(function (effect) {
          if (!effect.is(setFindMark)) return;
          marks = effect.value ? cm.Decoration.set([findMark.range(effect.value.from, effect.value.to)]) : cm.Decoration.none;
        });
        return marks;
      },
      provide: function (field) { return cm.EditorView.decorations.from(field); }
    });

    // ---- commands ----
    function wrapInline(marker) {
      var doc = view.state.doc;
      var size = marker.length;
      var slice = function (from, to) { return doc.sliceString(Math.max(0, from), Math.min(doc.length, to)); };
      // For "*", a star that belongs to "**" on either side is bold, not this marker.
      var partOfDouble = function (openAt, closeEnd) {
        return marker === '*' && (slice(openAt - 1, openAt) === '*' || slice(closeEnd, closeEnd + 1) === '*');
      };
      var surrounded = function (from, to) {
        return slice(from - size, from) === marker && slice(to, to + size) === marker && !partOfDouble(from - size, to + size);
      };
      return runByRange(function (range) {
        if (!range.empty) {
          if (surrounded(range.from, range.to)) {
            return {
              changes: [{ from: range.from - size, to: range.from }, { from: range.to, to: range.to + size }],
              range: cm.EditorSelection.range(range.from - size, range.to - size)
            };
          }
          var text = doc.sliceString(range.from, range.to);
          if (text.length > 2 * size && text.slice(0, size) === marker && text.slice(-size) === marker) {
            var inner = text.slice(size, -size);
            return { changes: { from: range.from, to: range.to, insert: inner }, range: cm.EditorSelection.range(range.from, range.from + inner.length) };
          }
          return {
            changes: { from: range.from, to: range.to, insert: marker + text + marker },
            range: cm.EditorSelection.range(range.from, range.from + text.length + 2 * size)
          };
        }
        var word = wordAt(doc, range.head);
        if (word && surrounded(word.from, word.to)) {
          return {
            changes: [{ from: word.from - size, to: word.from }, { from: word.to, to: word.to + size }],
            range: cm.EditorSelection.cursor(range.head - size)
          };
        }
        return { changes: { from: range.head, insert: marker + marker }, range: cm.EditorSelection.cursor(range.head + size) };
      });
    }

    var FORMAT_MARKERS = ['**', '__', '~~', '==', '%%', '`', '*', '_', '$'];
    var FORMAT_PATTERN = /\*\*|__|~~|==|%%|`|\*|_|\$/g;

    function clearFormat() {
      var doc = view.state.doc;
      var changed = false;
      var spec = view.state.changeByRange(function (range) {
        var from = range.from;
        var to = range.to;
        if (range.empty) {
          var word = wordAt(doc, range.head);
          if (!word) return { range: range };
          from = word.from;
          to = word.to;
        }
        var lineStart = doc.lineAt(from).from;
        var lineEnd = doc.lineAt(to).to;
        for (var widened = true; widened;) {
          widened = FORMAT_MARKERS.some(function (marker) {
            var size = marker.length;
            if (from - size < lineStart || to + size > lineEnd) return false;
            if (doc.sliceString(from - size, from) !== marker || doc.sliceString(to, to + size) !== marker) return false;
            from -= size;
            to += size;
            return true;
          });
        }
        var text = doc.sliceString(from, to);
        var cleaned = text.replace(FORMAT_PATTERN, '');
        if (cleaned === text) return { range: range };
        changed = true;
        var next = range.empty
          ? cm.EditorSelection.cursor(from + doc.sliceString(from, range.head).replace(FORMAT_PATTERN, '').length)
          : cm.EditorSelection.range(from, from + cleaned.length);
        return { changes: { from: from, to: to, insert: cleaned }, range: next };
      });
      if (changed) dispatchTyped(spec);
      return true;
    }

    // Replaces whole lines: `make(text, index)` gives the new text of each touched line.
    function rewriteLines(make) {
      var doc = view.state.doc;
      var changes = [];
      touchedLines(view.state).forEach(function (number, index) {
        var line = doc.line(number);
        var text = make(line.text, index);
        if (text !== line.text) changes.push({ from: line.from, to: line.to, insert: text });
      });
      if (changes.length) dispatchTyped({ changes: changes });
      return true;
    }

    function cycleList() {
      var first = view.state.doc.line(touchedLines(view.state)[0]).text;
      var kind = NEXT_KIND[listKind(first)];
      return rewriteLines(function (text, index) {
        var stripped = stripLine(text);
        var indent = /^[ \t]*/.exec(stripped)[0];
        var rest = stripped.slice(indent.length);
        if (kind === 'bullet') return indent + '- ' + rest;
        if (kind === 'ordered') return indent + (index + 1) + '. ' + rest;
        if (kind === 'task') return indent + '- [ ] ' + rest;
        return stripped;
      });
    }

    function quoteLines() {
      return rewriteLines(function (text) { return text === '' ? '>' : '> ' + stripLine(text); });
    }

    function outdent() {
      var doc = view.state.doc;
      var changes = [];
      touchedLines(view.state).forEach(function (number) {
        var line = doc.line(number);
        var cut = line.text.slice(0, 4) === '    ' ? 4 : (line.text[0] === '\t' || line.text[0] === ' ' ? 1 : 0);
        if (cut) changes.push({ from: line.from, to: line.from + cut });
      });
      if (changes.length) dispatchTyped({ changes: changes });
      return true;
    }

    function insertSpaces() {
      dispatchTyped(view.state.replaceSelection('    '));
      return true;
    }

    function newlineWithContinuation() {
      var doc = view.state.doc;
      return runByRange(function (range) {
        var line = doc.lineAt(range.from);
        var before = doc.sliceString(line.from, range.from);
        var insert = '\n' + /^[ \t]*/.exec(before)[0];
        var item = /^(\s*)([-*+]|\d+\.)\s+/.exec(before);
        // Only an item with text continues: an empty one ends the list.
        if (item && before.trim().length > item[0].trim().length) {
          insert += /\d/.test(item[2]) ? (parseInt(item[2], 10) + 1) + '. ' : item[2] + ' ';
        }
        return { changes: { from: range.from, to: range.to, insert: insert }, range: cm.EditorSelection.cursor(range.from + insert.length) };
      });
    }

    // Puts the template's text over [from, to) and the cursor on its first stop, else after it.
    function insertTemplate(template, from, to) {
      var parsed = parseTemplate(String(template == null ? '' : template));
      var at = from + (parsed.stops.length ? parsed.stops[0] : parsed.text.length);
      dispatchTyped({ changes: { from: from, to: to, insert: parsed.text }, selection: { anchor: at } });
      view.focus();
      return true;
    }

    function insertSnippet(template) {
      var main = view.state.selection.main;
      return insertTemplate(template, main.from, main.to);
    }

    function insertNamedSnippet(trigger) {
      var template = lookupSnippet(trigger, snippets);
      return template == null ? false : insertSnippet(template);
    }

    var IMAGE_NAME = /\.(png|jpg|jpeg|gif|webp|svg|bmp|ico)(\?.*)?$/i;

    function insertLinkOrImage(image) {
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
        dispatchTyped({ changes: { from: span.from, to: span.to, insert: link }, selection: { anchor: span.from + link.length } });
        return true;
      }
      view.dispatch({ selection: { anchor: target.from, head: target.to } });
      return insertNamedSnippet(image ? 'img' : 'link');
    }

    function selectAllOccurrences(target) {
      var state = target.state;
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
      target.dispatch({ selection: cm.EditorSelection.create(ranges, mainIndex) });
      return true;
    }

    function insertLineAbove(target) {
      var state = target.state;
      target.dispatch(state.update(state.changeByRange(function (range) {
        var line = state.doc.lineAt(range.head);
        return { changes: { from: line.from, insert: state.lineBreak }, range: cm.EditorSelection.cursor(line.from) };
      }), { scrollIntoView: true, userEvent: 'input' }));
      return true;
    }

    // With several cursors Escape goes back to the main one; with one it belongs to the page.
    function layeredEscape(target) {
      var selection = target.state.selection;
      if (selection.ranges.length <= 1) return false;
      target.dispatch({ selection: cm.EditorSelection.create([selection.main]) });
      return true;
    }

    // ---- key maps ----
    // Keys the page keeps: font size, column width, history back and forward.
    function reserved(binding) {
      var name = (IS_MAC ? binding.mac || binding.key : binding.key) || '';
      return /^Alt-Arrow(Up|Down|Left|Right)$/.test(name) || /^Ctrl-Arrow(Up|Down|Left|Right)$/.test(name) ||
        name.indexOf('Mod-Alt-Arrow') === 0 || name === 'Mod-/';
    }
    function allowed(bindings) { return bindings.filter(function (binding) { return !reserved(binding); }); }

    var appKeymap = [{ key: 'Escape', run: layeredEscape }]
      .concat(allowed(cm.defaultKeymap.filter(function (binding) { return binding.key !== 'Escape'; })))
      .concat(cm.historyKeymap);
    var multiCursorKeymap = allowed([
      { key: 'Mod-d', run: cm.selectNextOccurrence, preventDefault: true },
      { key: 'Mod-Shift-l', run: selectAllOccurrences, preventDefault: true },
      { key: 'Mod-Shift-ArrowUp', mac: 'Ctrl-Shift-ArrowUp', run: cm.moveLineUp },
      { key: 'Mod-Shift-ArrowDown', mac: 'Ctrl-Shift-ArrowDown', run: cm.moveLineDown },
      { key: 'Mod-Shift-Enter', run: insertLineAbove }
    ]);

    var REGISTRY_ACTIONS = {
      strike: function () { return wrapInline('~~'); },
      highlight: function () { return wrapInline('=='); },
      inlineCode: function () { return wrapInline('`'); },
      table: function () { return insertNamedSnippet('table'); },
      link: function () { return insertLinkOrImage(false); },
      listCycle: cycleList,
      quote: quoteLines,
      clearFormat: clearFormat
    };

    function commandFor(event) {
      var key = String(event.key || '').toLowerCase();
      var mod = event.ctrlKey || event.metaKey;
      if (event.key === 'Tab' && !mod && !event.altKey) return event.shiftKey ? outdent : insertSpaces;
      if (mod && !event.altKey && key === 's') return save;
      if (mod && !event.altKey && !event.shiftKey) {
        if (key === 'b') return function () { return wrapInline('**'); };
        if (key === 'i') return function () { return wrapInline('*'); };
        if (key === 'u') return function () { return wrapInline('_'); };
      }
      var match = window.__mdMatchEditShortcut;
      if (typeof match === 'function') {
        for (var action in REGISTRY_ACTIONS) if (match(event, action)) return REGISTRY_ACTIONS[action];
      } else if (mod && !event.altKey) {
        if (event.shiftKey && key === 'x') return REGISTRY_ACTIONS.strike;
        if (!event.shiftKey && key === 't') return REGISTRY_ACTIONS.table;
        if (!event.shiftKey && key === 'k') return REGISTRY_ACTIONS.link;
        if (!event.shiftKey && key === 'l') return cycleList;
      }
      if (event.key === 'Enter' && !mod && !event.altKey && !event.shiftKey) return newlineWithContinuation;
      return null;
    }

    function onKeydown(event) {
      if (event.isComposing || event.keyCode === 229) return false;
      var shared = registry();
      if (shared && shared.slashMenu && shared.slashMenu.isOpen() && shared.slashMenu.key(event)) {
        event.preventDefault();
        return true;
      }
      var command = commandFor(event);
      if (!command) return false;
      event.preventDefault();
      command();
      return true;
    }

    // ---- paste ----
    function insertAtCursors(text) {
      dispatchTyped(Object.assign(view.state.replaceSelection(text), { userEvent: 'input.paste' }));
    }

    function uploadFile(file) {
      if (file.size > MAX_UPLOAD) {
        window.alert(i18n('editMode.assetSaveFailed') + ': >50MB');
        return Promise.resolve();
      }
      return fetch('/_edit/asset', {
        method: 'POST',
        headers: {
          'Content-Type': 'application/octet-stream',
          'x-filename': encodeURIComponent(file.name || ''),
          'x-filetype': file.type || ''
        },
        body: file
      }).then(function (response) {
        return response.text().then(function (text) {
          var answer = null;
          try { answer = JSON.parse(text); } catch (e) { answer = null; }
          if (!response.ok || !answer || answer.ok !== true) throw new Error((answer && answer.error) || 'HTTP ' + response.status);
          if (!answer.relative) throw new Error('no relative');
          var display = answer.display || file.name || 'pasted';
          var image = typeof answer.isImage === 'boolean' ? answer.isImage : /^image\//.test(file.type || '');
          insertAtCursors(image ? '![' + (answer.alt || display) + '](' + answer.relative + ')' : '[' + display + '](' + answer.relative + ')');
        });
      }).catch(function (error) {
        window.alert(i18n('editMode.assetSaveFailed') + (error && error.message ? ': ' + error.message : ''));
      });
    }

    // One after another, so the links keep the clipboard's order.
    function uploadFiles(files) {
      return files.reduce(function (done, file) { return done.then(function () { return uploadFile(file); }); }, Promise.resolve());
    }

    function onPaste(event) {
      var data = event.clipboardData;
      if (!data) return false;
      var files = Array.prototype.slice.call(data.files || []);
      if (files.length) {
        event.preventDefault();
        uploadFiles(files);
        return true;
      }
      var html = data.getData('text/html');
      var convert = window.__mdHtmlToMarkdown;
      var prefersPlain = window.__mdPastePrefersPlain;
      if (!html || typeof convert !== 'function') return false;
      if (typeof prefersPlain === 'function' && prefersPlain(data.getData('text/plain'))) return false;
      var markdown = String(convert(html) || '').trim();
      if (!markdown) return false;
      event.preventDefault();
      insertAtCursors(markdown);
      return true;
    }

    // ---- "/" menu ----
    function slashQuery() {
      var shared = registry();
      if (!shared || !shared.slashMenu || typeof shared.slashQueryAt !== 'function') return null;
      var main = view.state.selection.main;
      if (!main.empty) return null;
      var line = view.state.doc.lineAt(main.head);
      var found = shared.slashQueryAt(view.state.doc.sliceString(line.from, main.head));
      return found ? { from: line.from + found.slashOffset, to: main.head, query: found.query } : null;
    }

    function applyMenuItem(item) {
      var found = view && slashQuery();
      var template = found && item ? lookupSnippet(item.trigger, snippets) : null;
      if (template != null) insertTemplate(template, found.from, found.to);
    }

    function evaluateMenu() {
      menuTimer = 0;
      var shared = registry();
      if (!view || !shared || !shared.slashMenu) return;
      var menu = shared.slashMenu;
      var found = slashQuery();
      if (!found) { if (menu.isOpen()) menu.close(); return; }
      if (menu.isOpen()) { menu.filter(found.query); return; }
      var where = view.coordsAtPos(found.from) || view.coordsAtPos(found.to);
      if (!where) return;  // not measurable now: the next update tries again
      menu.open({
        x: where.left, y: where.bottom, yTop: where.top, query: found.query,
        items: shared.slashItems(snippets), apply: applyMenuItem
      });
    }

    function closeMenu() {
      var shared = registry();
      if (shared && shared.slashMenu && shared.slashMenu.isOpen()) shared.slashMenu.close();
    }

    // ---- geometry ----
    function measureGeometry() {
      var now = Date.now();
      if (geometry && now - geometry.at < GEOMETRY_LIFETIME) return geometry;
      var scroller = view.scrollDOM;
      geometry = {
        k: scroller.scrollTop + view.documentTop - scroller.getBoundingClientRect().top,
        clientHeight: scroller.clientHeight,
        at: now
      };
      return geometry;
    }

    function getLineTop(line) {
      var doc = view.state.doc;
      var number = Math.min(Math.max(Math.round(Number(line) || 1), 1), doc.lines);
      return view.lineBlockAt(doc.line(number).from).top + measureGeometry().k;
    }

    function getTopVisibleLine() {
      try {
        var doc = view.state.doc;
        if (doc.length === 0) return 1;
        var height = Math.max(0, view.scrollDOM.scrollTop - measureGeometry().k);
        return doc.lineAt(view.lineBlockAtHeight(height).from).number;
      } catch (e) {
        return 1;
      }
    }

    function getLineHeight() {
      if (lineHeight) return lineHeight;
      var style = getComputedStyle(view.contentDOM);
      var measured = parseFloat(style.lineHeight);
      var fontSize = parseFloat(style.fontSize);
      lineHeight = measured > 0 ? measured : (fontSize > 0 ? fontSize * 1.6 : 24);
      return lineHeight;
    }

    function invalidateGeometry() {
      geometry = null;
      lineHeight = 0;
    }

    // ---- appearance ----
    var highlightStyle = cm.HighlightStyle.define([
      { tag: cm.tags.heading, fontWeight: 'bold', color: 'var(--md-heading-color, inherit)' },
      { tag: cm.tags.strong, fontWeight: 'bold' },
      { tag: cm.tags.emphasis, fontStyle: 'italic' },
      { tag: cm.tags.strikethrough, textDecoration: 'line-through' },
      { tag: [cm.tags.link, cm.tags.url], color: 'var(--md-link, #3b82f6)' },
      { tag: cm.tags.monospace, fontFamily: 'Consolas, "Courier New", monospace' },
      { tag: cm.tags.quote, color: 'var(--md-bq-text, #6a737d)' },
      { tag: cm.tags.processingInstruction, opacity: '0.45' },
      { tag: cm.tags.contentSeparator, opacity: '0.5' }
    ]);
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
    function themeOf(name) { return cm.EditorView.theme(THEME_RULES, { dark: name === 'dark' }); }
    var themeSlot = new cm.Compartment();
    var historySlot = new cm.Compartment();
    var currentTheme = themeOf(options.theme === 'dark' ? 'dark' : 'light');

    // ---- update listener ----
    var loading = false;  // a loaded text is no edit: no change to report, no menu to offer
    function onUpdate(update) {
      if (loading) return;
      if (update.docChanged) {
        if (onChange) onChange(getValue());
      }
      if (update.docChanged || update.geometryChanged) geometry = null;
      if (update.docChanged || update.selectionSet) {
        clearTimeout(menuTimer);
        menuTimer = setTimeout(evaluateMenu, 0);
      }
    }

    var extensions = [
      cm.Prec.highest(cm.EditorView.domEventHandlers({ keydown: onKeydown, paste: onPaste })),
      cm.lineNumbers(),
      historySlot.of(cm.history()),
      cm.EditorView.lineWrapping,
      cm.EditorState.tabSize.of(4),
      cm.EditorView.contentAttributes.of({ spellcheck: 'false', autocorrect: 'off', autocapitalize: 'off' }),
      cm.keymap.of(appKeymap),
      cm.keymap.of(multiCursorKeymap),
      cm.EditorState.allowMultipleSelections.of(true),
      cm.EditorView.clickAddsSelectionRange.of(function (event) { return IS_MAC ? event.metaKey : event.ctrlKey; }),
      cm.rectangularSelection(),
      cm.drawSelection(),
      cm.markdown({ base: cm.markdownLanguage }),
      cm.syntaxHighlighting(highlightStyle),
      themeSlot.of(currentTheme),
      findField,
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

    // Ctrl+Z / Ctrl+Y while the focus is elsewhere on the page (not in another field) undo here.
    function onDocumentKeydown(event) {
      if (!(event.ctrlKey || event.metaKey) || event.altKey) return;
      var key = String(event.key || '').toLowerCase();
      if (key !== 'z' && key !== 'y') return;
      if (!view || !view.dom.isConnected || view.hasFocus) return;
      var active = document.activeElement;
      if (active && active.closest && active.closest('input, textarea, select, [contenteditable="true"], [contenteditable=""]')) return;
      event.preventDefault();
      view.focus();
      if (key === 'y' || event.shiftKey) cm.redo(view); else cm.undo(view);
    }
    function onScrolled() { if (onScroll) onScroll(getTopVisibleLine()); }
    document.addEventListener('keydown', onDocumentKeydown, true);
    view.contentDOM.addEventListener('blur', closeMenu);
    view.scrollDOM.addEventListener('scroll', onScrolled, { passive: true });

    view.focus();
    view.dispatch({ selection: { anchor: 0 } });
    view.scrollDOM.scrollTop = 0;
    view.requestMeasure();

    function getValue() {
      if (cachedDoc !== view.state.doc) {
        cachedDoc = view.state.doc;
        cachedText = cachedDoc.toString();
      }
      return cachedText;
    }

    function save() { return onSave ? onSave(getValue()) : undefined; }

    function clampOffset(offset) { return Math.min(Math.max(Math.floor(Number(offset) || 0), 0), view.state.doc.length); }

    return {
      getValue: getValue,
      // Another text with a history of its own, as a new editor would show it, but at a fraction of
      // the cost of making one. The view stays: it keeps the line heights it has measured, so
      // showing the text costs the page one layout and not the three of a first measure. The
      // history goes by being taken out and put back.
      load: function (text) {
        closeMenu();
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
        invalidateGeometry();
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
      getLineCount: function () { return view.state.doc.lines; },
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
      getLineTop: getLineTop,
      getTopVisibleLine: getTopVisibleLine,
      getScrollTop: function () { return view.scrollDOM.scrollTop; },
      getClientHeight: function () { return measureGeometry().clientHeight; },
      getScrollHeight: function () { return view.scrollDOM.scrollHeight; },
      getLineHeight: getLineHeight,
      getContentDOM: function () { return view.contentDOM; },
      getScrollDOM: function () { return view.scrollDOM; },
      scrollToTop: function (top) { view.scrollDOM.scrollTop = Math.max(0, Number(top) || 0); },
      scrollToLine: function (line) { view.scrollDOM.scrollTop = Math.max(0, getLineTop(line) - measureGeometry().k); },
      refreshLineMetrics: invalidateGeometry,
      showFindMatch: function (start, end) {
        var from = clampOffset(start);
        var to = clampOffset(end);
        view.dispatch({ effects: setFindMark.of(to > from ? { from: from, to: to } : null) });
      },
      clearFindMatch: function () { view.dispatch({ effects: setFindMark.of(null) }); },
      setTheme: function (name) {
        var theme = name === 'dark' ? 'dark' : 'light';
        container.setAttribute('data-theme', theme);
        currentTheme = themeOf(theme);
        view.dispatch({ effects: themeSlot.reconfigure(currentTheme) });
        invalidateGeometry();
      },
      insertSnippet: insertSnippet,
      insertTable: function () { return insertNamedSnippet('table'); },
      insertLink: function () { return insertLinkOrImage(false); },
      insertImage: function () { return insertLinkOrImage(true); },
      clearFormat: clearFormat,
      undo: function () { return cm.undo(view); },
      redo: function () { return cm.redo(view); },
      save: save,
      updateStatus: function () {},
      destroy: function () {
        document.removeEventListener('keydown', onDocumentKeydown, true);
        view.contentDOM.removeEventListener('blur', closeMenu);
        clearTimeout(menuTimer);
        closeMenu();
        view.destroy();
        view = null;
        container.textContent = '';
      }
    };
  }

  window.QueltoEditor = { version: VERSION, create: create, escapeHtml: escapeHtml };
})();
