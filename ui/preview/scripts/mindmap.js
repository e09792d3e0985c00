// The full-screen mind map of the document's headings, read from its source (GET /_edit/content)
// with their source lines and drawn by markmap (d3, markmap-view and markmap-lib from the cache). A
// toolbar that can be dragged folds and unfolds the map, arrow keys move between nodes, +/- zoom,
// and Ctrl+click on a node closes the map at that heading in the document. The first use offers
// the engine's download.
(function () {
  'use strict';
  var engines = window.__mdEngines;
  var ui = window.__mdUi;
  if (!engines || !ui) return;
  var t = window.__t;
  var el = ui.el;
  var engine = null;
  var toolbarAt = null;  // where the user left the toolbar, kept for the next map of this page

  function start() {
    if (!engine) {
      // markmap-view needs d3 and markmap-lib extends the global that markmap-view creates.
      engine = engines.loadScript('/_static/markmap/d3.min.js', 'd3')
        .then(function () { return engines.loadScript('/_static/markmap/markmap-view.min.js', 'markmap'); })
        .then(function () { return engines.loadScript('/_static/markmap/markmap-lib.min.js'); })
        .then(function () {
          if (!window.markmap.Transformer) throw new Error('markmap-lib did not load');
          return window.markmap;
        });
      engine.catch(function () { engine = null; });
    }
    return engine;
  }

  function source() {
    return fetch('/_edit/content', { cache: 'no-store' }).then(ui.jsonAnswer).then(function (answer) {
      if (typeof answer.content !== 'string') throw new Error(answer.error || 'bad-response');
      return answer;
    });
  }

  // ---- the tree: headings only, each with its first source line (1-based) ----
  function isHeading(node) { return !!(node.payload && /^h[1-6]$/.test(node.payload.tag)); }

  function headingsOf(node) {
    var payload = {};
    // The transformer notes each block's source lines as "first,end", counted from 0.
    if (isHeading(node)) payload.line = Number(String(node.payload.lines || '').split(',')[0]) + 1 || 0;
    return { content: node.content, payload: payload, children: node.children.filter(isHeading).map(headingsOf) };
  }

  function escapeHtml(text) {
    return String(text).replace(/[&<>"]/g, function (c) { return { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' }[c]; });
  }

  // Only the plugins that skip front matter and note source lines: the others fetch their engines
  // (KaTeX, highlight.js) from a public mirror for content the map does not show.
  var PLUGINS = ['frontmatter', 'sourceLines'];

  // The transformer makes nodes of lists and paragraphs too, and an untitled root above several
  // top-level headings: that root is named after the document.
  function headingTree(markmap, answer) {
    var text = answer.content.charAt(0) === '\ufeff' ? answer.content.slice(1) : answer.content;
    var plugins = markmap.builtInPlugins.filter(function (plugin) { return PLUGINS.indexOf(plugin.name) >= 0; });
    var root = headingsOf(new markmap.Transformer(plugins).transform(text).root);
    while (!root.content && root.children.length === 1) root = root.children[0];
    if (!root.children.length && !root.payload.line) return null;
    if (!root.content) root.content = escapeHtml(String(answer.path || '').split(/[\\/]/).pop());
    return root;
  }

  // ---- folding, on the drawn data (the view keeps its own copy of the tree) ----
  function walk(node, visit, depth) {
    depth = depth || 0;
    visit(node, depth);
    node.children.forEach(function (child) { walk(child, visit, depth + 1); });
  }

  function folded(node) { return !!(node.payload && node.payload.fold); }

  function setFold(node, fold) { node.payload = Object.assign({}, node.payload, { fold: fold ? 1 : 0 }); }

  // The nodes on screen, with their depth (the root is 0).
  function shownNodes(root) {
    var shown = [];
    (function visit(node, depth) {
      shown.push({ node: node, depth: depth });
      if (!folded(node)) node.children.forEach(function (child) { visit(child, depth + 1); });
    })(root, 0);
    return shown;
  }

  // The root stays open, so the map never shrinks below the root and its children.
  var FOLDS = {
    collapseAll: function (root) { walk(root, function (node, depth) { setFold(node, depth > 0 && node.children.length); }); },
    expandAll: function (root) { walk(root, function (node) { setFold(node, false); }); },
    collapseLevel: function (root) {
      var shown = shownNodes(root);
      var deepest = Math.max.apply(null, shown.map(function (entry) { return entry.depth; }));
      shown.forEach(function (entry) {
        if (entry.depth === deepest - 1 && entry.depth > 0) setFold(entry.node, true);
      });
    },
    expandLevel: function (root) {
      shownNodes(root).forEach(function (entry) { if (folded(entry.node)) setFold(entry.node, false); });
    }
  };

  function findPath(root, path) {
    var found = null;
    walk(root, function (node) { if (!found && node.state && node.state.path === path) found = node; });
    return found;
  }

  function parentOf(root, target) {
    var found = null;
    walk(root, function (node) { if (node.children.indexOf(target) >= 0) found = node; });
    return found;
  }

  // ---- the toolbar: dragged by its grip within the stage ----
  function draggable(bar, grip, stage) {
    grip.addEventListener('pointerdown', function (event) {
      event.preventDefault();
      grip.setPointerCapture(event.pointerId);
      var from = { x: event.clientX - bar.offsetLeft, y: event.clientY - bar.offsetTop };
      function move(moved) {
        var left = Math.max(0, Math.min(moved.clientX - from.x, stage.clientWidth - bar.offsetWidth));
        var top = Math.max(0, Math.min(moved.clientY - from.y, stage.clientHeight - bar.offsetHeight));
        bar.style.left = left + 'px';
        bar.style.top = top + 'px';
        toolbarAt = { left: left, top: top };
      }
      function stop() {
        grip.removeEventListener('pointermove', move);
        grip.removeEventListener('pointerup', stop);
        grip.removeEventListener('pointercancel', stop);
      }
      grip.addEventListener('pointermove', move);
      grip.addEventListener('pointerup', stop);
      grip.addEventListener('pointercancel', stop);
    });
  }

  function helpPopup(anchor) {
    var box = el('div', '__md_mindmap_help');
    box.setAttribute('role', 'note');
    ['mindmap.helpMouse', 'mindmap.helpArrows', 'mindmap.helpCtrl', 'mindmap.helpZoom', 'mindmap.helpEsc']
      .forEach(function (key) { box.appendChild(ui.label(el('div'), key)); });
    box.style.left = anchor.offsetLeft + 'px';
    box.style.top = (anchor.offsetTop + anchor.offsetHeight + 6) + 'px';
    return box;
  }

  function toolbar(stage, fold) {
    var bar = el('div', '__md_mindmap_toolbar');
    bar.setAttribute('role', 'toolbar');
    ui.attr(bar, 'aria-label', 'mindmap.toolbar');
    var grip = ui.button('__md_mindmap_grip', 'mindmap.dragToolbar', '\u2807');
    bar.appendChild(grip);
    ['collapseAll', 'expandAll', 'collapseLevel', 'expandLevel'].forEach(function (name) {
      var node = ui.label(ui.button(''), 'mindmap.' + name);
      node.setAttribute('data-fold', name);
      node.addEventListener('click', function () { fold(name); });
      bar.appendChild(node);
    });
    var help = ui.label(ui.button('__md_mindmap_help_button'), 'mindmap.help');
    help.setAttribute('aria-expanded', 'false');
    var popup = null;
    var dropLayer = null;
    function hideHelp() {
      if (!popup) return;
      popup.remove();
      popup = null;
      dropLayer();
      help.setAttribute('aria-expanded', 'false');
    }
    help.addEventListener('click', function () {
      if (popup) return hideHelp();
      popup = helpPopup(bar);
      stage.appendChild(popup);
      dropLayer = ui.pushLayer(hideHelp);  // Esc closes the help before the map
      help.setAttribute('aria-expanded', 'true');
    });
    stage.addEventListener('pointerdown', function (event) {
      if (popup && !popup.contains(event.target) && event.target !== help) hideHelp();
    });
    bar.appendChild(help);
    if (toolbarAt) {
      bar.style.left = toolbarAt.left + 'px';
      bar.style.top = toolbarAt.top + 'px';
    }
    draggable(bar, grip, stage);
    return { node: bar, hideHelp: hideHelp };
  }

  // ---- the viewer ----
  function show(markmap, tree) {
    var svg = document.createElementNS('http://www.w3.org/2000/svg', 'svg');
    svg.setAttribute('class', '__md_mindmap');
    var view = null;
    var current = null;
    var tools = null;
    var shown = ui.viewer({
      name: 'mindmap', stage: svg, tools: [ui.label(el('span', '__md_viewer_hint'), 'mindmap.hint')],
      onClose: function () {
        document.removeEventListener('keydown', onKey);
        if (tools) tools.hideHelp();
        if (view) view.destroy();
      }
    });
    if (engines.dark()) shown.root.classList.add('markmap-dark');
    view = markmap.Markmap.create(svg, { duration: 300 }, tree);
    var root = view.state.data;

    function counted() {
      document.documentElement.setAttribute('data-md-mindmap', String(shownNodes(root).length));
    }
    function fold(name) {
      FOLDS[name](root);
      if (current && shownNodes(root).every(function (entry) { return entry.node !== current; })) current = null;
      view.renderData().then(function () { return view.fit(); });
      counted();
    }
    tools = toolbar(shown.stage, fold);
    shown.stage.appendChild(tools.node);

    function goTo(node) {
      var line = node.payload && node.payload.line;
      if (!line) return;
      shown.close();
      if (window.__mdLocateLine) window.__mdLocateLine(line);
    }

    // Ctrl+click on a node: caught before markmap's own click, which would fold the node's subtree.
    svg.addEventListener('click', function (event) {
      if (!(event.ctrlKey || event.metaKey)) return;
      var group = event.target.closest && event.target.closest('g.markmap-node');
      var node = group && findPath(root, group.getAttribute('data-path'));
      if (!node) return;
      event.preventDefault();
      event.stopPropagation();
      goTo(node);
    }, true);

    function select(node) {
      if (!node) return;
      current = node;
      view.setHighlight(node).then(function () { return view.ensureVisible(node, { left: 40, right: 40, top: 60, bottom: 40 }); });
      svg.setAttribute('data-current', node.state.path);
    }

    function neighbour(step) {
      var parent = parentOf(root, current);
      if (!parent) return null;
      return parent.children[parent.children.indexOf(current) + step] || null;
    }

    function onKey(event) {
      if (event.defaultPrevented || event.altKey || event.ctrlKey || event.metaKey) return;
      var key = event.key;
      if (key === '+' || key === '=') view.rescale(1.25);
      else if (key === '-' || key === '_') view.rescale(0.8);
      else if (/^Arrow/.test(key)) {
        if (!current) select(root);
        else if (key === 'ArrowLeft') select(parentOf(root, current));
        else if (key === 'ArrowUp') select(neighbour(-1));
        else if (key === 'ArrowDown') select(neighbour(1));
        else if (current.children.length) {
          var child = current.children[0];
          if (folded(current)) {
            setFold(current, false);
            view.renderData().then(function () { select(child); });
            counted();
          } else select(child);
        }
      } else return;
      event.preventDefault();
    }
    document.addEventListener('keydown', onKey);

    requestAnimationFrame(function () { view.fit(); });  // once the viewer has its size
    counted();
  }

  function hasHeadings() {
    return Array.prototype.some.call(document.querySelectorAll('h1, h2, h3, h4, h5, h6'), function (heading) {
      return !ui.chrome(heading);
    });
  }

  function confirmDownload() {
    return new Promise(function (resolve) {
      var body = el('div', '__md_dialog_body');
      body.appendChild(el('p', '', t('mindmap.downloadDesc', { size: '1 MB' })));
      body.appendChild(el('p', '', t('mindmap.downloadCredit')));
      ui.dialog({
        name: 'mindmap_download', titleKey: 'mindmap.downloadTitle', body: body,
        buttons: [{ key: 'mindmap.downloadCancel' }, {
          key: 'mindmap.downloadOk', primary: true, run: function () { resolve(); }
        }]
      });
    });
  }

  var OFFER = {
    id: 'markmap', titleKey: 'mindmap.downloadTitle', descKey: 'mindmap.downloadDesc', size: '1 MB',
    actionKey: 'mindmap.downloadOk', doneKey: 'mindmap.downloadComplete', progressKey: 'mindmap.downloading'
  };

  // Cached files that fail to load bring the engine's offer back.
  function ready() {
    return engines.status('markmap').then(function (state) {
      if (state.cached) return;
      return confirmDownload().then(function () {
        var now = { start: true };
        Object.keys(OFFER).forEach(function (key) { now[key] = OFFER[key]; });
        return engines.offer(now);
      });
    }).then(function () {
      return start().catch(function () { return engines.repair(OFFER).then(start); });
    });
  }

  function open() {
    if (!hasHeadings()) {
      ui.toast(t('mindmap.empty'));
      return;
    }
    ready().then(function (markmap) {
      return source().then(function (answer) {
        var tree = headingTree(markmap, answer);
        if (tree) show(markmap, tree); else ui.toast(t('mindmap.empty'));
      }, function (error) {
        ui.toast(t('common.operationFailed', { msg: error.message }), 'error');
      });
    }, function (error) {
      ui.toast(t('mindmap.downloadFailed', { msg: ui.errorText(error.message) }), 'error');
    });
  }

  window.__mdOpenMindmap = open;
})();
