// The page's common UI: the shared pieces every tool of the page builds on (window.__mdUi: elements,
// toasts, menus, dialogs, full-screen viewers, the layer stack that Esc unwinds, key bindings, the
// document's text), then the reading view's own context menu, about box, new-file dialog, PDF export
// and key bindings. Entries that belong to later parts of the program appear once their hook exists.
(function () {
  'use strict';
  var root = document.documentElement;
  var isTop = window === window.top;

  function t(key, values) { return window.__t ? window.__t(key, values) : key; }

  function post(message) {
    if (window.ipc) window.ipc.postMessage(message);
  }

  function hook(name) {
    return typeof window[name] === 'function' ? window[name] : null;
  }

  // ---- elements ----
  function el(tag, className, text) {
    var node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined && text !== null) node.textContent = text;
    return node;
  }

  // Text and attributes from the language table, marked so that __applyI18n can translate them again.
  function label(node, key, values) {
    node.textContent = t(key, values);
    if (!values) node.setAttribute('data-i18n', key);
    return node;
  }
  function attr(node, name, key) {
    node.setAttribute(name, t(key));
    node.setAttribute('data-i18n-attr', name + ':' + key);
    return node;
  }

  function button(className, titleKey, text) {
    var node = el('button', className, text);
    node.type = 'button';
    if (titleKey) attr(node, 'title', titleKey);
    return node;
  }

  function chrome(node) {
    return !!(node.closest && node.closest('[id^="__md_"]'));
  }

  function editing() {
    var active = hook('__mdEditingActive');
    return !!(active && active());
  }

  // ---- layers: open menus, dialogs, viewers and bars, closed by Esc from the top down ----
  var layers = [];
  function pushLayer(close) {
    var layer = { close: close };
    layers.push(layer);
    return function () {
      var at = layers.indexOf(layer);
      if (at >= 0) layers.splice(at, 1);
    };
  }

  // ---- answers of the page's routes ----
  // A route's JSON answer: an unreadable body reads as {}, and a failure without an `error` of its
  // own gets "HTTP " and the status.
  function jsonAnswer(response) {
    return response.json().catch(function () { return {}; }).then(function (answer) {
      if (!response.ok && !answer.error) answer.error = 'HTTP ' + response.status;
      return answer;
    });
  }

  // ---- failures the routes report ----
  // The routes answer their failures in the texts they have always had, which the logs share; the
  // page knows their forms and says each in the interface language, the system's own words (an
  // error of the file system, a path) kept as they came. Other texts are shown as they are.
  // [the route's text up to its detail, the message key ('' for the detail alone), the detail's form]
  var ROUTE_FAILURES = [
    ['保存失败: ', ''],  // the toast that shows it says already that the save failed
    ['写入文件失败: ', 'serverMsg.writeFileFailed', 'path'],
    ['写入文件失败：', 'serverMsg.writeFailed', 'msg'],
    ['读取文件失败: ', 'serverMsg.readFileFailed', 'msg'],
    ['保存配置失败: ', 'serverMsg.saveConfigFailed', 'msg'],
    ['渲染失败: ', 'render.failed', 'msg'],
    ['导出任务失败: ', 'serverMsg.exportStopped', 'msg'],
    ['创建目录失败: ', 'serverMsg.createFolderFailed', 'msg'],
    ['图片数据不是', 'serverMsg.imageDataInvalid', 'none'],
    ['文档已切换，本次保存已取消', 'serverMsg.documentSwitched', 'none'],
    ['文件在读取后已被修改，未写入', 'serverMsg.changedSinceRead', 'none'],
    ['非法文件路径', 'serverMsg.badDocumentPath', 'none'],
    ['无法确定文件所在目录', 'serverMsg.noDocumentFolder', 'none']
  ];
  function errorText(text) {
    text = String(text || '');
    for (var i = 0; i < ROUTE_FAILURES.length; i++) {
      var form = ROUTE_FAILURES[i];
      if (text.indexOf(form[0]) !== 0) continue;
      var detail = text.slice(form[0].length);
      if (!form[1]) return detail;
      if (form[2] === 'path') {
        // "PATH: ERROR": the system's error text holds no ": ", a path may.
        var cut = detail.lastIndexOf(': ');
        if (cut > 0) return t(form[1], { path: detail.slice(0, cut), msg: detail.slice(cut + 2) });
        return t('serverMsg.writeFailed', { msg: detail });
      }
      return form[2] === 'msg' ? t(form[1], { msg: detail }) : t(form[1]);
    }
    return text;
  }

  // ---- toasts ----
  function toast(text, kind, duration) {
    var box = document.getElementById('__md_toasts');
    if (!box) {
      box = el('div');
      box.id = '__md_toasts';
      document.body.appendChild(box);
    }
    var item = el('div', '__md_toast' + (kind ? ' __md_toast_' + kind : ''), text);
    item.setAttribute('role', kind === 'error' ? 'alert' : 'status');
    box.appendChild(item);
    var timer = setTimeout(close, duration || (kind === 'error' ? 6000 : 3000));
    function close() {
      clearTimeout(timer);
      if (item.parentNode) item.parentNode.removeChild(item);
    }
    item.addEventListener('click', close);
    return { close: close };
  }
  // Other scripts call it when present: toast text, kind ("error", "success" or none).
  window.__mdToast = function (text, kind, duration) { return toast(String(text), kind, duration); };

  // ---- menus ----
  // items: { key, values, run, checked, disabled, swatch, items } or '-' for a separator. A menu closes
  // on a choice, a click outside, Esc, blur or scrolling; submenus open beside their entry.
  var openMenus = [];

  function closeMenus(fromLevel) {
    while (openMenus.length > (fromLevel || 0)) {
      var menu = openMenus.pop();
      if (menu.parentNode) menu.parentNode.removeChild(menu);
      menu.__mdDropLayer();
    }
  }

  function place(node, x, y, avoidLeft) {
    var box = node.getBoundingClientRect();
    var left = x + box.width + 4 > innerWidth ? (avoidLeft !== undefined ? avoidLeft - box.width : innerWidth - box.width - 4) : x;
    node.style.left = Math.max(4, left) + 'px';
    node.style.top = Math.max(4, Math.min(y, innerHeight - box.height - 4)) + 'px';
  }

  function menuEntry(item, level) {
    var entry = button('__md_menu_item');
    entry.setAttribute('role', item.checked === undefined ? 'menuitem' : 'menuitemradio');
    if (item.checked !== undefined) entry.setAttribute('aria-checked', item.checked ? 'true' : 'false');
    if (item.swatch !== undefined) {
      var dot = el('span', '__md_swatch');
      if (item.swatch) dot.style.setProperty('--tab-color', item.swatch);
      entry.appendChild(dot);
    }
    entry.appendChild(label(el('span', '__md_menu_label'), item.key, item.values));
    if (item.items) {
      entry.classList.add('__md_menu_parent');
      entry.setAttribute('aria-haspopup', 'menu');
    }
    entry.disabled = !!item.disabled;
    function openSub() {
      closeMenus(level + 1);
      if (!item.items) return;
      var box = entry.getBoundingClientRect();
      openMenu(item.items, box.right - 2, box.top - 4, level + 1, box.left + 2);
    }
    entry.addEventListener('mouseenter', function () { if (!item.disabled) openSub(); });
    entry.addEventListener('click', function () {
      if (item.disabled) return;
      if (item.items) { openSub(); focusFirst(openMenus[level + 1]); return; }
      closeMenus();
      if (item.run) item.run();
    });
    return entry;
  }

  function focusFirst(menu) {
    var first = menu && menu.querySelector('button:not([disabled])');
    if (first) first.focus();
  }

  function openMenu(items, x, y, level, avoidLeft) {
    level = level || 0;
    closeMenus(level);
    var menu = el('div', '__md_menu');
    menu.id = level ? '__md_menu_' + level : '__md_menu';
    menu.setAttribute('role', 'menu');
    var pendingSeparator = false;
    items.forEach(function (item) {
      if (item === '-') { pendingSeparator = menu.firstChild !== null; return; }
      if (pendingSeparator) menu.appendChild(el('hr'));
      pendingSeparator = false;
      menu.appendChild(menuEntry(item, level));
    });
    document.body.appendChild(menu);
    place(menu, x, y, avoidLeft);
    menu.__mdDropLayer = pushLayer(function () { closeMenus(level); });
    openMenus.push(menu);
    return menu;
  }

  document.addEventListener('mousedown', function (event) {
    if (!openMenus.length) return;
    for (var i = 0; i < openMenus.length; i++) if (openMenus[i].contains(event.target)) return;
    closeMenus();
  }, true);
  window.addEventListener('blur', function () { closeMenus(); });
  window.addEventListener('resize', function () { closeMenus(); });

  // Arrow keys move within the open menus; Right and Enter open a submenu, Left leaves it.
  document.addEventListener('keydown', function (event) {
    if (!openMenus.length) return;
    var menu = openMenus[openMenus.length - 1];
    var entries = Array.prototype.slice.call(menu.querySelectorAll('button:not([disabled])'));
    var at = entries.indexOf(document.activeElement);
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      var step = event.key === 'ArrowDown' ? 1 : -1;
      var next = entries[(at + step + entries.length) % entries.length] || entries[0];
      if (next) next.focus();
    } else if (event.key === 'ArrowRight' && at >= 0 && entries[at].classList.contains('__md_menu_parent')) {
      event.preventDefault();
      entries[at].click();
    } else if (event.key === 'ArrowLeft' && openMenus.length > 1) {
      event.preventDefault();
      closeMenus(openMenus.length - 1);
    }
  });

  // ---- dialogs ----
  // options: { name, titleKey, body (a node), buttons: [{ key, primary, run }] }; a button's run may
  // return false to keep the dialog open. Resolves nothing: the caller acts in its buttons.
  function dialog(options) {
    var id = '__md_dialog_' + options.name;
    var old = document.getElementById(id);
    if (old) old.__mdClose();
    var overlay = el('div', '__md_overlay');
    overlay.id = id;
    var box = el('div', '__md_dialog');
    box.setAttribute('role', 'dialog');
    box.setAttribute('aria-modal', 'true');
    if (options.titleKey) box.appendChild(label(el('h2', '__md_dialog_title'), options.titleKey));
    if (options.body) box.appendChild(options.body);
    var row = el('div', '__md_dialog_buttons');
    (options.buttons || [{ key: 'common.close', primary: true }]).forEach(function (spec) {
      var node = label(button(spec.primary ? '__md_primary' : ''), spec.key);
      node.addEventListener('click', function () {
        if (!spec.run || spec.run() !== false) close();
      });
      row.appendChild(node);
    });
    box.appendChild(row);
    overlay.appendChild(box);
    overlay.addEventListener('mousedown', function (event) { if (event.target === overlay) close(); });
    var dropLayer = pushLayer(close);
    var focusBefore = document.activeElement;
    function close() {
      dropLayer();
      if (overlay.parentNode) overlay.parentNode.removeChild(overlay);
      if (options.onClose) options.onClose();
      if (focusBefore && focusBefore.focus) focusBefore.focus();
    }
    overlay.__mdClose = close;
    document.body.appendChild(overlay);
    var first = box.querySelector('input, .__md_primary');
    if (first) first.focus();
    return { root: box, close: close };
  }

  // ---- full-screen viewers (tables, images) ----
  // options: { name, tools: [nodes], stage (a node), onClose }; returns { root, stage, close }.
  function viewer(options) {
    var existing = document.getElementById('__md_viewer');
    if (existing) existing.__mdClose();
    var overlay = el('div', '__md_viewer __md_viewer_' + options.name);
    overlay.id = '__md_viewer';
    var bar = el('div', '__md_viewer_bar');
    (options.tools || []).forEach(function (tool) { bar.appendChild(tool); });
    var close = button('__md_viewer_close', 'common.close', '\u00d7');
    bar.appendChild(close);
    overlay.appendChild(bar);
    var stage = el('div', '__md_viewer_stage');
    if (options.stage) stage.appendChild(options.stage);
    overlay.appendChild(stage);
    var dropLayer = pushLayer(shut);
    function shut() {
      dropLayer();
      if (overlay.parentNode) overlay.parentNode.removeChild(overlay);
      root.classList.remove('__md_viewer_open');
      if (options.onClose) options.onClose();
    }
    overlay.__mdClose = shut;
    close.addEventListener('click', shut);
    document.body.appendChild(overlay);
    root.classList.add('__md_viewer_open');
    close.focus();
    return { root: overlay, stage: stage, close: shut };
  }

  // A style element of the page's own, added once under its id.
  function styleOnce(id, text) {
    if (document.getElementById(id)) return;
    var style = document.createElement('style');
    style.id = id;
    style.textContent = text;
    document.head.appendChild(style);
  }

  // ---- local storage: a page may find it unavailable, and then keeps nothing ----
  function stored(key) {
    try { return localStorage.getItem(key); } catch (e) { return null; }
  }

  function store(key, value) {
    try { localStorage.setItem(key, value); } catch (e) { /* storage unavailable */ }
  }

  // ---- floating bars: moved by a grip, their place kept in local storage and the UI settings ----
  // One look for every floating bar; each bar's script adds only its own sizes and parts.
  var FLOATING_STYLE = [
    '.__md_floating_bar { position: fixed; z-index: 60; display: flex; align-items: center; gap: 2px;',
    '  background: var(--md-bg, #fff); color: var(--md-text, #333); border: 1px solid var(--md-chrome-border, #e5e7eb);',
    '  border-radius: 8px; box-shadow: 0 4px 14px rgba(0,0,0,.14); user-select: none; }',
    '.__md_floating_bar[hidden] { display: none; }',
    '.__md_floating_bar button { border: 0; border-radius: 5px; background: transparent; color: inherit; cursor: pointer; }',
    '.__md_floating_bar button:hover { background: var(--md-chrome-hover, rgba(0,0,0,.07)); }',
    '.__md_floating_bar .__md_floating_grip { cursor: grab; border-left: 2px dotted var(--md-muted, #999); }'
  ].join('\n');

  // place(left, top) keeps the bar inside the window; the bar starts where it was left, else at
  // fallback() ({ left, top }).
  function floating(bar, grip, storageKey, setting, fallback) {
    styleOnce('__md_floating_bar_style', FLOATING_STYLE);
    bar.classList.add('__md_floating_bar');
    grip.classList.add('__md_floating_grip');
    var margin = 8;
    function place(left, top) {
      bar.style.left = Math.round(Math.min(Math.max(margin, left), window.innerWidth - bar.offsetWidth - margin)) + 'px';
      bar.style.top = Math.round(Math.min(Math.max(margin, top), window.innerHeight - bar.offsetHeight - margin)) + 'px';
    }
    function placeKept() {
      var kept = stored(storageKey);
      var parts = String(kept || '').split(',').map(Number);
      var at = parts.length === 2 && parts.every(isFinite) ? { left: parts[0], top: parts[1] } : fallback();
      place(at.left, at.top);
      return parts.length === 2;
    }
    grip.addEventListener('pointerdown', function (event) {
      event.preventDefault();
      grip.setPointerCapture(event.pointerId);
      var box = bar.getBoundingClientRect();
      var dx = event.clientX - box.left;
      var dy = event.clientY - box.top;
      var move = function (moved) { place(moved.clientX - dx, moved.clientY - dy); };
      var up = function () {
        grip.removeEventListener('pointermove', move);
        grip.removeEventListener('pointerup', up);
        var value = parseInt(bar.style.left, 10) + ',' + parseInt(bar.style.top, 10);
        store(storageKey, value);
        var patch = {};
        patch[setting] = value;
        if (typeof window.__mdUiPersist === 'function') window.__mdUiPersist(patch);
      };
      grip.addEventListener('pointermove', move);
      grip.addEventListener('pointerup', up);
    });
    return { place: place, placeKept: placeKept };
  }

  // ---- key bindings: "quelto-shortcuts" (seeded from the settings) over the built-in keys ----
  var DEFAULT_KEYS = {
    liveEdit: 'F2', dualEdit: 'F3', settings: 'Ctrl+,', fullscreen: 'F11', tocToggle: 'Ctrl+Shift+O',
    strike: 'Ctrl+Shift+X', table: 'Ctrl+T', link: 'Ctrl+K', listCycle: 'Ctrl+L'
  };

  function binding(action) {
    var stored = {};
    try { stored = JSON.parse(localStorage.getItem('quelto-shortcuts') || '{}') || {}; } catch (e) { stored = {}; }
    var value = stored[action];
    if (typeof value === 'string') return value;  // an empty text unbinds the action
    return DEFAULT_KEYS[action] || '';
  }

  // Does the key event match a binding such as "Ctrl+Shift+K"? Modifiers must match exactly.
  function matches(keys, event) {
    if (!keys) return false;
    var parts = keys.split('+').map(function (part) { return part.trim().toLowerCase(); });
    var key = parts.pop();
    if (key === '' && keys.slice(-1) === '+') key = '+';
    var want = { ctrl: false, shift: false, alt: false, meta: false };
    parts.forEach(function (part) {
      if (part === 'cmd' || part === 'win') part = 'meta';
      if (part in want) want[part] = true;
    });
    return want.ctrl === event.ctrlKey && want.shift === event.shiftKey && want.alt === event.altKey &&
      want.meta === event.metaKey && String(event.key).toLowerCase() === key;
  }

  // The editors ask through here whether a key event is bound to one of their actions ("strike",
  // "highlight", "inlineCode", "table", "link", "listCycle", "quote", "clearFormat").
  window.__mdMatchEditShortcut = function (event, action) { return matches(binding(action), event); };

  // ---- the document's text, block by block: what find and word count read ----
  var BLOCK = /^(P|LI|TD|TH|H[1-6]|PRE|BLOCKQUOTE|DIV|DT|DD|TR|FIGCAPTION|SUMMARY|SECTION|ARTICLE|TABLE|UL|OL|DL)$/;

  function blockOf(node) {
    for (var at = node.parentNode; at && at !== document.body; at = at.parentNode) {
      if (BLOCK.test(at.nodeName)) return at;
    }
    return document.body;
  }

  // { text, nodes: [{ node, start }] }: the visible text nodes of the document (no chrome, scripts,
  // styles or folded sections), with a line break between blocks so nothing runs across them.
  function documentText() {
    var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT, {
      acceptNode: function (node) {
        if (node.nodeType === 3) return NodeFilter.FILTER_ACCEPT;
        if ((node.id && node.id.indexOf('__md_') === 0) || /^(SCRIPT|STYLE|NOSCRIPT|TEMPLATE|BUTTON)$/.test(node.nodeName) ||
            node.classList.contains('__md_fold_hidden')) return NodeFilter.FILTER_REJECT;
        return NodeFilter.FILTER_SKIP;
      }
    });
    var text = '';
    var nodes = [];
    var lastBlock = null;
    for (var node = walker.nextNode(); node; node = walker.nextNode()) {
      var block = blockOf(node);
      if (lastBlock && block !== lastBlock) text += '\n';
      lastBlock = block;
      nodes.push({ node: node, start: text.length });
      text += node.nodeValue;
    }
    return { text: text, nodes: nodes };
  }

  // ---- decorations of the document (fold marks, table widths and the like) ----
  // A small page is decorated whole once parsed. A large one comes in chunks whose layout the
  // browser skips while they are off screen: each chunk is decorated only as it nears the viewport,
  // so loading never walks (or lays out) the whole document. (The preview frame's groups of blocks
  // are laid out whole and so decorated whole.) A refreshed body starts over; every decorator leaves
  // alone what it has already decorated.
  var decorators = [];
  var decorated = [];
  var chunkWatch = null;
  var decoratedChunks = new WeakSet();

  function decorateRoot(root) {
    decorated.push(root);
    if (root.nodeType === 1) decoratedChunks.add(root);
    decorators.forEach(function (decorator) { decorator(root); });
  }

  function decorateDocument() {
    if (chunkWatch) chunkWatch.disconnect();
    decorated = [];
    var chunks = document.querySelectorAll('.md-chunk:not(.md-group)');
    if (!chunks.length || typeof IntersectionObserver !== 'function') {
      chunkWatch = null;
      decorateRoot(document);
      return;
    }
    chunkWatch = new IntersectionObserver(function (entries, watch) {
      entries.forEach(function (entry) {
        if (!entry.isIntersecting) return;
        watch.unobserve(entry.target);
        decorateRoot(entry.target);
      });
    }, { rootMargin: '100% 0px' });
    for (var i = 0; i < chunks.length; i++) chunkWatch.observe(chunks[i]);
  }

  // decorator(root) decorates what lies inside root (the document, one chunk or one new block; use
  // `matching` to take in the root itself).
  function decorate(decorator) {
    decorators.push(decorator);
    decorated.forEach(function (root) { decorator(root); });
  }

  // A refresh that replaced some blocks has only those decorated: typing in a long document must not
  // walk the rest of it on every key.
  function decorateUpdate(event) {
    if (!event.blocks) { decorateDocument(); return; }
    // The later part of a large page: new chunks wait for the viewport like those the page came
    // with; blocks added to a chunk are decorated with it, at once when it already was.
    if (event.appended && chunkWatch) {
      event.blocks.forEach(function (block) {
        if (block.classList.contains('md-chunk')) chunkWatch.observe(block);
        else if (decoratedChunks.has(block.parentNode)) decorators.forEach(function (decorator) { decorator(block); });
      });
      return;
    }
    event.blocks.forEach(function (block) {
      decorators.forEach(function (decorator) { decorator(block); });
    });
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', decorateDocument);
  else decorateDocument();
  window.addEventListener('md-content-updated', decorateUpdate);

  // ---- what a content update changed ----
  // The elements that match the selector in root, root itself included.
  function matching(root, selector) {
    var found = Array.prototype.slice.call(root.querySelectorAll(selector));
    if (root.nodeType === 1 && root.matches(selector)) found.unshift(root);
    return found;
  }

  // The elements matching the selector that an "md-content-updated" event brought (without an event,
  // or for a whole new body, those of the whole document).
  function updated(event, selector) {
    if (!event || !event.blocks) return matching(document, selector);
    return event.blocks.reduce(function (found, block) { return found.concat(matching(block, selector)); }, []);
  }

  var HEADINGS = 'h1, h2, h3, h4, h5, h6';

  // Whether the update may have changed the document's headings.
  function headingsUpdated(event) {
    if (!event || !event.blocks) return true;
    return event.blocks.concat(event.removed || []).some(function (block) { return matching(block, HEADINGS).length > 0; });
  }

  // ---- files ----
  var CREATE_ERRORS = { 400: 'newFile.invalid', 404: 'newFile.dirMissing', 409: 'newFile.exists' };

  // Creates an empty Markdown document (or, with kind 'dir', a folder) in dir; resolves to its path or
  // rejects with a shown text.
  function createMarkdownFile(dir, name, kind) {
    return fetch('/_fscreate', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ dir: dir, name: name, kind: kind || 'file' })
    }).then(function (response) {
      return response.json().catch(function () { return {}; }).then(function (answer) {
        if (response.ok && answer.path) return answer.path;
        var key = CREATE_ERRORS[response.status] || 'newFile.createFailed';
        throw new Error(t(key, { dir: dir, msg: answer.error || String(response.status) }));
      });
    }, function (failure) {
      throw new Error(t('newFile.createFailed', { msg: String((failure && failure.message) || failure) }));
    });
  }

  function folderOf(path) {
    var cut = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    return cut >= 0 ? path.slice(0, Math.max(cut, 1)) : '';  // a document in "/" keeps its root
  }

  window.__mdUi = {
    t: t, el: el, label: label, attr: attr, button: button, chrome: chrome, editing: editing, pushLayer: pushLayer,
    jsonAnswer: jsonAnswer, toast: toast, menu: openMenu, dialog: dialog, viewer: viewer, binding: binding, matches: matches,
    documentText: documentText, createMarkdownFile: createMarkdownFile, decorate: decorate,
    matching: matching, updated: updated, headingsUpdated: headingsUpdated, floating: floating, styleOnce: styleOnce,
    stored: stored, store: store, exportPdf: exportPdf, errorText: errorText
  };

  // ======== the reading view's own tools ========

  // ---- new-file dialog: a document beside the current one, opened for editing ----
  function newFileDialog() {
    var dir = folderOf(window.__mdDocPath || '');
    var body = el('div', '__md_dialog_body');
    var input = attr(el('input', '__md_input'), 'placeholder', 'newFile.placeholder');
    input.type = 'text';
    input.spellcheck = false;
    var hint = el('div', '__md_dialog_hint', t('newFile.dirHint', { dir: dir }));
    var error = el('div', '__md_dialog_error');
    error.setAttribute('role', 'alert');
    body.appendChild(input);
    body.appendChild(hint);
    body.appendChild(error);
    var busy = false;
    function create() {
      var name = input.value.trim();
      if (!name || busy) { input.focus(); return false; }
      busy = true;
      error.textContent = '';
      createMarkdownFile(dir, name).then(function (path) {
        shown.close();
        post('open-new:' + path);
      }, function (failure) {
        error.textContent = failure.message;
      }).then(function () { busy = false; });
      return false;
    }
    var shown = dialog({
      name: 'newfile', titleKey: 'newFile.title', body: body,
      buttons: [{ key: 'common.cancel' }, { key: 'newFile.create', primary: true, run: create }]
    });
    input.addEventListener('keydown', function (event) { if (event.key === 'Enter') create(); });
    return shown;
  }

  // ---- about box ----
  function websiteOf(changelog) {
    return String(changelog || '').replace(/\/changelog\/?$/, '');
  }

  function aboutBox() {
    var body = el('div', '__md_about');
    var logo = el('img', '__md_about_logo');
    logo.alt = '';
    logo.src = '/_static/logo.png';
    body.appendChild(logo);
    body.appendChild(el('div', '__md_about_name', '{{EDITION}}'));
    body.appendChild(label(el('div', '__md_about_sub'), 'edition.subtitle'));
    body.appendChild(el('div', '__md_about_version', '{{VERSION}}'));
    if (window.__mdIsIntl) body.appendChild(label(el('div', '__md_about_sub'), 'edition.intl'));
    var links = el('div', '__md_about_links');
    var site = websiteOf(window.__mdChangelogUrl);
    [['about.visitWebsite', site], ['update.changelog', window.__mdChangelogUrl]].forEach(function (pair) {
      if (!pair[1] || !window.ipc) return;
      var link = label(button('__md_link_button'), pair[0]);
      link.addEventListener('click', function () { post('external:' + pair[1]); });
      links.appendChild(link);
    });
    body.appendChild(links);
    var hooked = hook('__mdAboutExtras');  // the update check adds its line here
    if (hooked) hooked(body);
    return dialog({ name: 'about', titleKey: 'previewMenu.about', body: body });
  }

  // ---- printing and PDF ----
  var printing = false;
  function preparePrint() {
    closeMenus();
    printing = true;
    root.classList.add('__md_printing');
  }
  function endPrint() {
    printing = false;
    root.classList.remove('__md_printing');
  }
  window.addEventListener('afterprint', function () { if (printing) endPrint(); });

  function printPage() {
    preparePrint();
    window.print();
  }

  function exportPdf() {
    if (!window.ipc) { printPage(); return; }  // outside the application the page prints itself
    preparePrint();
    toast(t('common.processing'));
    // The print canvas is always white, whatever the theme shows.
    post('export-pdf:rgb(255,255,255)');
  }

  // The host's answer to an export: ok with the written path, or the failure's message.
  window.__mdExportPdfDone = function (ok, path, error) {
    endPrint();
    if (ok) toast(t('exportPdf.success', { path: path }), 'success');
    else toast(t('exportPdf.failed', { msg: error || t('common.unknownError') }), 'error');
  };

  // ---- standalone HTML export ----
  // The page as the reader sees it now: its theme, colour scheme, corners and custom schemes.
  function exportPrefs() {
    var prefs = { theme: root.getAttribute('data-theme') || '' };
    [['color_scheme', 'quelto-color-scheme'], ['corner_style', 'quelto-corner-style'],
      ['custom_schemes', 'quelto-custom-schemes']].forEach(function (entry) {
      var value = stored(entry[1]);
      if (value !== null) prefs[entry[0]] = value;
    });
    return prefs;
  }

  function exportHtml() {
    closeMenus();
    toast(t('common.processing'));
    fetch('/_export_html', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(exportPrefs())
    }).then(function (response) {
      return response.json().catch(function () { return { ok: false, error: 'HTTP ' + response.status }; });
    }).then(function (answer) {
      if (answer.ok && answer.cancelled) return;
      if (answer.ok) toast(t('exportHtml.success', { path: answer.path }), 'success');
      else toast(t('exportHtml.failed', { msg: errorText(answer.error) || t('common.unknownError') }), 'error');
    }, function (failure) {
      toast(t('exportHtml.failed', { msg: String((failure && failure.message) || failure) }), 'error');
    });
  }
  // An exported page has no server to export from.
  if (!window.__mdExportStatic) window.__mdExportHtml = exportHtml;

  // ---- leaving the document ----
  function closeDocument() {
    post(window.__mdTabsMode ? 'tab-close' : 'close-window');
  }

  function toggleFullscreen() { post('titlebar:fullscreen'); }

  // ---- the context menu ----
  function selectionText() {
    var selection = document.getSelection();
    return selection ? selection.toString() : '';
  }

  function selectDocument() {
    var selection = document.getSelection();
    var range = document.createRange();
    range.selectNodeContents(document.body);
    selection.removeAllRanges();
    selection.addRange(range);
  }

  function postJson(path, body) {
    return fetch(path, {
      method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body)
    }).then(function (response) { return response.json(); });
  }

  // The document in the user's own editor, at the source line of the selected text (the first line
  // without a selection); the editor's failure is shown.
  function openExternalEditor() {
    var selection = window.getSelection ? String(window.getSelection()).trim() : '';
    postJson('/_open-source', { text: selection }).then(function (answer) {
      if (!answer.ok) toast(answer.error || t('common.unknownError'), 'error');
    }, function (failure) { toast(String((failure && failure.message) || failure), 'error'); });
  }
  if (!window.__mdOpenExternalEditor && !window.__mdExportStatic) window.__mdOpenExternalEditor = openExternalEditor;

  function editEntries() {
    var loadEdit = hook('__mdLoadEditJs');
    if (!loadEdit && !hook('__mdEnterLiveEdit')) return [];
    function enter(name) {
      return function () {
        (loadEdit ? loadEdit() : Promise.resolve()).then(function () {
          var enterMode = hook(name);
          if (!enterMode) throw new Error(name);
          enterMode();
        }).catch(function () { toast(t('editjs.loadFailed'), 'error'); });
      };
    }
    var items = [
      { key: 'previewMenu.editLive', run: enter('__mdEnterLiveEdit') },
      { key: 'previewMenu.editWithBuiltIn', run: enter('__mdEnterSplitEdit') }
    ];
    if (hook('__mdOpenExternalEditor')) items.push({ key: 'previewMenu.editWithExternal', run: hook('__mdOpenExternalEditor') });
    return [{ key: 'previewMenu.edit', items: items }];
  }

  function themeEntries() {
    if (!hook('__mdSetTheme')) return [];
    var choice = root.getAttribute('data-theme-choice') || 'system';
    return [{
      key: 'previewMenu.theme',
      items: ['system', 'light', 'dark'].map(function (theme) {
        return { key: 'previewMenu.theme.' + theme, checked: choice === theme, run: function () { window.__mdSetTheme(theme); } };
      })
    }];
  }

  // An entry of a later part of the program: shown once the part defines its hook.
  function hooked(key, name) {
    var run = hook(name);
    return run ? [{ key: key, run: function () { run(); } }] : [];
  }

  function contextMenuItems() {
    var host = !!window.ipc;
    var server = !window.__mdExportStatic;
    var items = [];
    if (host) items.push({ key: 'previewMenu.navBack', run: function () { post('nav-back'); } },
      { key: 'previewMenu.navFwd', run: function () { post('nav-forward'); } }, '-');
    var copyMore = hook('__mdCopyMoreItems');  // the rich-text copy offers its formats here
    items.push({ key: 'previewMenu.copy', disabled: !selectionText(), run: function () { document.execCommand('copy'); } });
    if (copyMore) items.push({ key: 'previewMenu.copyMore', disabled: !selectionText(), items: copyMore() });
    items.push({ key: 'previewMenu.selectAll', run: selectDocument }, '-');
    if (host) items.push({ key: 'previewMenu.openFile', run: function () { post('pick-md-file'); } });
    if (host && server && window.__mdDocPath) items.push({ key: 'previewMenu.newFile', run: newFileDialog });
    items.push('-');
    if (server) Array.prototype.push.apply(items, editEntries());
    Array.prototype.push.apply(items, themeEntries());
    Array.prototype.push.apply(items, hooked('previewMenu.appearanceSettings', '__mdOpenSettings'));
    Array.prototype.push.apply(items, hooked('previewMenu.viewMindmap', '__mdOpenMindmap'));
    items.push('-');
    Array.prototype.push.apply(items, hooked('previewMenu.history', '__mdOpenVersionHistory'));
    var favorites = hook('__mdFavoriteMenuItems');  // the library's favourites
    if (favorites) items.push({ key: 'previewMenu.favoriteGroup', items: favorites() });
    var exports = [{ key: 'previewMenu.exportPdf', run: exportPdf }, { key: 'previewMenu.print', run: printPage }];
    Array.prototype.push.apply(exports, hooked('previewMenu.exportHtml', '__mdExportHtml'));
    items.push({ key: 'previewMenu.printOrExport', items: exports }, '-');
    var tools = hook('__mdToolsMenuItems');  // the tools menu
    if (tools) items.push({ key: 'previewMenu.tools', items: tools() });
    items.push({ key: 'previewMenu.about', run: aboutBox });
    return items;
  }

  document.addEventListener('contextmenu', function (event) {
    if (event.defaultPrevented || !isTop || editing() || chrome(event.target)) return;
    if (event.target.closest && event.target.closest('input, textarea, [contenteditable="true"]')) return;
    event.preventDefault();
    openMenu(contextMenuItems(), event.clientX, event.clientY);
  });

  // ---- key bindings of the reading view ----
  var ESC_AFTER_SETTINGS_RELOAD = 2000;  // ms
  function typing(target) {
    return !!(target && target.closest && target.closest('input, textarea, select, [contenteditable="true"]'));
  }

  document.addEventListener('keydown', function (event) {
    if (event.defaultPrevented || event.isComposing) return;
    if (event.key === 'Escape') {
      var layer = layers[layers.length - 1];
      if (layer) {
        event.preventDefault();
        layer.close();
        return;
      }
      var welcome = hook('__mdWelcomeDialogOpen');
      if (!isTop || editing() || typing(event.target) || (welcome && welcome())) return;
      if ((window.__mdUiSettings || {}).esc_close_doc === false) return;
      // Right after the page was built again for a setting, the key was meant for what the old page
      // showed (the settings panel, say): it closes no document.
      if (Date.now() - (window.__mdReloadedForSettingsAt || 0) < ESC_AFTER_SETTINGS_RELOAD) return;
      event.preventDefault();
      closeDocument();
      return;
    }
    if (!isTop || editing()) return;
    if (matches(binding('fullscreen'), event)) {
      event.preventDefault();
      toggleFullscreen();
    } else if (matches(binding('externalEdit'), event) && hook('__mdOpenExternalEditor')) {
      event.preventDefault();
      hook('__mdOpenExternalEditor')();
    } else if (event.altKey && !event.ctrlKey && !event.metaKey && (event.key === 'ArrowLeft' || event.key === 'ArrowRight')) {
      if (typing(event.target)) return;
      event.preventDefault();
      post(event.key === 'ArrowLeft' ? 'nav-back' : 'nav-forward');
    } else if (matches('Ctrl+W', event)) {
      event.preventDefault();
      closeDocument();
    } else if (matches('Ctrl+Q', event)) {
      event.preventDefault();
      post('exit');
    }
  });

  // The browser's own keys would open its windows (a new tab or window, history, downloads, the page
  // source, bookmarks, a save, open or system print dialog) inside the program: the page keeps them.
  // Listened for on the window, so every binding of the page's own has had the key first.
  var BROWSER_KEYS = ['Ctrl+T', 'Ctrl+N', 'Ctrl+H', 'Ctrl+J', 'Ctrl+U', 'Ctrl+O', 'Ctrl+S', 'Ctrl+D',
    'Ctrl+Shift+T', 'Ctrl+Shift+N', 'Ctrl+Shift+O', 'Ctrl+Shift+B', 'Ctrl+Shift+Delete', 'Ctrl+Shift+P'];
  window.addEventListener('keydown', function (event) {
    if (matches('Ctrl+P', event)) {
      // The program's own print, never the browser's preview (whose page header names the page's
      // internal address); a frame asks the page it is part of.
      event.preventDefault();
      if (isTop) exportPdf();
      else if (window.top.__mdUi && window.top.__mdUi.exportPdf) window.top.__mdUi.exportPdf();
      return;
    }
    if (BROWSER_KEYS.some(function (keys) { return matches(keys, event); })) event.preventDefault();
  });

  // The mouse's back and forward buttons walk the document history.
  document.addEventListener('mouseup', function (event) {
    if (!isTop || (event.button !== 3 && event.button !== 4)) return;
    event.preventDefault();
    post(event.button === 3 ? 'nav-back' : 'nav-forward');
  });

  // Hooks of the reading view for other scripts and the host.
  window.__mdOpenNewFileDialog = newFileDialog;
  window.__mdOpenAbout = aboutBox;
})();
