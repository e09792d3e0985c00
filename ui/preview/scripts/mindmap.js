// The full-screen mind map of the document's headings, drawn by markmap (d3, markmap-view and
// markmap-lib from the cache). The first use offers the engine's download.
(function () {
  'use strict';
  var engines = window.__mdEngines;
  var ui = window.__mdUi;
  if (!engines || !ui) return;
  var t = window.__t;
  var engine = null;

  function start() {
    if (!engine) {
      // markmap-view needs d3 and markmap-lib extends the global that markmap-view creates.
      engine = engines.loadScript('/_static/markmap/d3.min.js')
        .then(function () { return engines.loadScript('/_static/markmap/markmap-view.min.js'); })
        .then(function () { return engines.loadScript('/_static/markmap/markmap-lib.min.js'); })
        .then(function () { return window.markmap; });
      engine.catch(function () { engine = null; });
    }
    return engine;
  }

  // The headings of the document (not of the page chrome) as a Markdown outline.
  function outline() {
    var lines = [];
    document.querySelectorAll('h1, h2, h3, h4, h5, h6').forEach(function (heading) {
      if (heading.closest('[id^="__md_"]')) return;
      var text = heading.textContent.replace(/\s+/g, ' ').trim();
      if (text) lines.push(new Array(Number(heading.tagName.charAt(1)) + 1).join('#') + ' ' + text);
    });
    return lines.join('\n');
  }

  function show(markmap) {
    var source = outline();
    if (!source) {
      ui.toast(t('mindmap.empty'));
      return;
    }
    var svg = document.createElementNS('http://www.w3.org/2000/svg', 'svg');
    svg.setAttribute('class', '__md_mindmap');
    svg.style.width = '100%';
    svg.style.height = '100%';
    var shown = ui.viewer({ name: 'mindmap', stage: svg });
    shown.stage.style.height = '100%';
    var root = new markmap.Transformer().transform(source).root;
    var view = markmap.Markmap.create(svg, { autoFit: true }, root);
    requestAnimationFrame(function () { view.fit(); });  // once the viewer has its size
    document.documentElement.setAttribute('data-md-mindmap', String(svg.querySelectorAll('g.markmap-node').length));
  }

  function confirmDownload() {
    return new Promise(function (resolve) {
      var body = document.createElement('div');
      body.className = '__md_dialog_body';
      var text = document.createElement('p');
      text.textContent = t('mindmap.downloadDesc', { size: '1 MB' });
      var credit = document.createElement('p');
      credit.textContent = t('mindmap.downloadCredit');
      body.appendChild(text);
      body.appendChild(credit);
      ui.dialog({
        name: 'mindmap_download', titleKey: 'mindmap.downloadTitle', body: body,
        buttons: [{ key: 'mindmap.downloadCancel' }, {
          key: 'mindmap.downloadOk', primary: true, run: function () { resolve(); }
        }]
      });
    });
  }

  function open() {
    engines.status('markmap').then(function (state) {
      if (state.cached) return;
      return confirmDownload().then(function () {
        return engines.offer({
          id: 'markmap', titleKey: 'mindmap.downloadTitle', descKey: 'mindmap.downloadDesc', size: '1 MB',
          actionKey: 'mindmap.downloadOk', doneKey: 'mindmap.downloadComplete', progressKey: 'mindmap.downloading',
          start: true
        });
      });
    }).then(start).then(show, function (error) {
      ui.toast(t('mindmap.downloadFailed', { msg: error.message }), 'error');
    });
  }

  window.__mdOpenMindmap = open;
})();
