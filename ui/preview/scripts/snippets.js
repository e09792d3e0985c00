// The snippet registry of the editors: the built-in snippets (headings, code, tables, lists, callouts
// and more) under the user's own, the template parser, and the "/" menu that offers them at the cursor.
// Templates mark their stops as "${1}" or "${1:default}".
(function () {
  'use strict';
  if (window.QueltoSnippetPlugins) return;

  function t(key) { return typeof window.__t === 'function' ? window.__t(key) : key; }

  // trigger, group key, label (a message key or the literal text), template
  var BUILTIN = [
    ['h1', 'slash.groupHeading', 'H1', '# ${1:标题}'],
    ['h2', 'slash.groupHeading', 'H2', '## ${1:标题}'],
    ['h3', 'slash.groupHeading', 'H3', '### ${1:标题}'],
    ['h4', 'slash.groupHeading', 'H4', '#### ${1:标题}'],
    ['h5', 'slash.groupHeading', 'H5', '##### ${1:标题}'],
    ['h6', 'slash.groupHeading', 'H6', '###### ${1:标题}'],
    ['code', 'slash.groupCode', '```', '```${1:lang}\n${2}\n```'],
    ['math', 'slash.groupCode', '$$', '$$\n${1}\n$$'],
    ['mermaid', 'slash.groupCode', 'mermaid', '```mermaid\n${1:graph TD\n  A --> B}\n```'],
    ['table', 'slash.groupTable', 'table', '| ${1:标题1} | ${2:标题2} |\n| --- | --- |\n| ${3:内容} | ${4:内容} |'],
    ['link', 'slash.groupInsert', 'link', '[${1:描述}](${2:url})'],
    ['img', 'slash.groupInsert', 'image', '![${1:alt}](${2:url})'],
    ['image', 'slash.groupInsert', 'image', '![${1:alt}](${2:url})'],
    ['todo', 'slash.groupInsert', 'slash.todo', '- [ ] ${1}'],
    ['hr', 'slash.groupInsert', '---', '---\n${1}'],
    ['footnote', 'slash.groupInsert', '[^1]', '[^${1:1}]'],
    ['note', 'slash.groupCallout', 'NOTE', '> [!NOTE]\n> ${1}'],
    ['tip', 'slash.groupCallout', 'TIP', '> [!TIP]\n> ${1}'],
    ['important', 'slash.groupCallout', 'IMPORTANT', '> [!IMPORTANT]\n> ${1}'],
    ['warning', 'slash.groupCallout', 'WARNING', '> [!WARNING]\n> ${1}'],
    ['caution', 'slash.groupCallout', 'CAUTION', '> [!CAUTION]\n> ${1}'],
    ['quote', 'slash.groupText', '>', '> ${1}'],
    ['red', 'slash.groupText', 'slash.colorRed', '<span style="color:red">${1:text}</span>'],
    ['blue', 'slash.groupText', 'slash.colorBlue', '<span style="color:blue">${1:text}</span>'],
    ['green', 'slash.groupText', 'slash.colorGreen', '<span style="color:green">${1:text}</span>']
  ];
  var byTrigger = {};
  BUILTIN.forEach(function (entry) { byTrigger[entry[0]] = entry[3]; });

  function own(map, key) { return !!map && Object.prototype.hasOwnProperty.call(map, key); }

  // { text, stops }: placeholders replaced by their defaults; stops are their offsets ordered by
  // number, the first placeholder of each number counting.
  function parse(template) {
    var stops = [];
    var text = '';
    var last = 0;
    var pattern = /\$\{(\d+)(?::([^}]*))?\}/g;
    var match;
    while ((match = pattern.exec(template))) {
      text += template.slice(last, match.index);
      stops.push({ n: Number(match[1]), at: text.length });
      text += match[2] || '';
      last = pattern.lastIndex;
    }
    text += template.slice(last);
    stops.sort(function (a, b) { return a.n - b.n || a.at - b.at; });
    return {
      text: text,
      stops: stops.filter(function (stop, i) { return i === 0 || stops[i - 1].n !== stop.n; }).map(function (stop) { return stop.at; })
    };
  }

  function resolve(trigger, userMap) {
    if (own(userMap, trigger) && typeof userMap[trigger] === 'string') return { template: userMap[trigger] };
    return own(byTrigger, trigger) ? { template: byTrigger[trigger] } : null;
  }

  // The "/" that starts the text before the cursor's word: at the line start or after a blank.
  function slashQueryAt(before) {
    var match = /(^|\s)\/([^\s/]*)$/.exec(before);
    return match ? { slashOffset: match.index + match[1].length, query: match[2] } : null;
  }

  function slashItems(userMap) {
    var items = [];
    Object.keys(userMap || {}).forEach(function (trigger) {
      if (typeof userMap[trigger] === 'string') items.push({ trigger: trigger, label: trigger, group: t('slash.groupCustom') });
    });
    BUILTIN.forEach(function (entry) {
      if (own(userMap, entry[0]) || entry[0] === 'image') return;  // the user's wins; "img" stands for both
      var label = entry[2].indexOf('.') > 0 ? t(entry[2]) : entry[2];
      items.push({ trigger: entry[0], label: label, group: t(entry[1]) });
    });
    return items;
  }

  // ---- the menu ----
  var menu = null;  // { root, items, shown, index, apply }

  function matching(items, query) {
    var wanted = String(query || '').toLowerCase();
    if (!wanted) return items.slice();
    var starts = [];
    var contains = [];
    items.forEach(function (item) {
      var trigger = item.trigger.toLowerCase();
      if (trigger.indexOf(wanted) === 0) starts.push(item);
      else if (trigger.indexOf(wanted) > 0 || String(item.label).toLowerCase().indexOf(wanted) >= 0) contains.push(item);
    });
    return starts.concat(contains);
  }

  function draw() {
    var root = menu.root;
    root.textContent = '';
    menu.shown.forEach(function (item, i) {
      var row = document.createElement('button');
      row.type = 'button';
      row.className = '__md_slash_item' + (i === menu.index ? ' __md_slash_active' : '');
      row.setAttribute('role', 'option');
      row.setAttribute('aria-selected', i === menu.index ? 'true' : 'false');
      var name = document.createElement('span');
      name.className = '__md_slash_trigger';
      name.textContent = '/' + item.trigger;
      var label = document.createElement('span');
      label.className = '__md_slash_label';
      label.textContent = item.label === item.trigger ? item.group : item.label + ' · ' + item.group;
      row.appendChild(name);
      row.appendChild(label);
      // Keep the editor's focus: the choice is made on mouse down.
      row.addEventListener('mousedown', function (event) {
        event.preventDefault();
        choose(i);
      });
      root.appendChild(row);
    });
    var active = root.children[menu.index];
    if (active && active.scrollIntoView) active.scrollIntoView({ block: 'nearest' });
  }

  function choose(index) {
    var item = menu && menu.shown[index];
    var apply = menu && menu.apply;
    close();
    if (item && apply) apply(item);
  }

  function place(x, y, yTop) {
    var root = menu.root;
    root.style.left = Math.max(4, Math.min(x, window.innerWidth - root.offsetWidth - 4)) + 'px';
    var below = y + 4;
    var above = yTop - root.offsetHeight - 4;
    root.style.top = (below + root.offsetHeight > window.innerHeight && above > 0 ? above : below) + 'px';
  }

  function open(request) {
    close();
    var root = document.createElement('div');
    root.id = '__md_slash_menu';
    root.className = '__md_menu';
    root.setAttribute('role', 'listbox');
    menu = { root: root, items: request.items || [], shown: [], index: 0, apply: request.apply };
    menu.shown = matching(menu.items, request.query);
    if (!menu.shown.length) { menu = null; return; }
    document.body.appendChild(root);
    draw();
    place(request.x, request.y, request.yTop);
  }

  function filter(query) {
    if (!menu) return;
    menu.shown = matching(menu.items, query);
    if (!menu.shown.length) { close(); return; }
    menu.index = 0;
    draw();
  }

  function key(event) {
    if (!menu) return false;
    switch (event.key) {
      case 'ArrowDown':
        menu.index = (menu.index + 1) % menu.shown.length;
        draw();
        return true;
      case 'ArrowUp':
        menu.index = (menu.index - 1 + menu.shown.length) % menu.shown.length;
        draw();
        return true;
      case 'Enter':
      case 'Tab':
        if (event.shiftKey || event.ctrlKey || event.altKey || event.metaKey) return false;
        choose(menu.index);
        return true;
      case 'Escape':
        close();
        return true;
      default:
        return false;
    }
  }

  function close() {
    if (menu && menu.root.parentNode) menu.root.parentNode.removeChild(menu.root);
    menu = null;
  }

  window.QueltoSnippetPlugins = {
    parse: parse,
    resolve: resolve,
    slashQueryAt: slashQueryAt,
    slashItems: slashItems,
    slashMenu: { isOpen: function () { return !!menu; }, open: open, filter: filter, key: key, close: close }
  };
})();
