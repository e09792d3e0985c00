// Draws the document's Mermaid diagrams: with the engine cached at once, else after the user takes
// the download offer. Each diagram's source stays on its figure, so content refreshed in place is
// drawn again.
(function () {
  'use strict';
  var engines = window.__mdEngines;
  if (!engines || window.__mdMermaidLoader) return;
  window.__mdMermaidLoader = true;
  var counter = 0;
  var engine = null;
  var OFFER = {
    id: 'mermaid', titleKey: 'mermaid.detected', descKey: 'mermaid.desc', size: '2.7 MB',
    actionKey: 'mermaid.downloadRender', doneKey: 'mermaid.downloadComplete'
  };

  // The diagrams not drawn yet among what a content update brought (the document's at first).
  function blocks(event) {
    return window.__mdUi.updated(event, 'pre > code.language-mermaid');
  }

  function start() {
    if (!engine) {
      engine = engines.loadScript('/_static/mermaid.min.js', 'mermaid').then(function () {
        window.mermaid.initialize({ startOnLoad: false, securityLevel: 'strict', theme: engines.dark() ? 'dark' : 'default' });
        return window.mermaid;
      });
      engine.catch(function () { engine = null; });
    }
    return engine;
  }

  // One diagram after the other: the engine renders into a shared measuring area.
  function draw(mermaid, list) {
    var drawn = 0;
    return list.reduce(function (previous, code) {
      return previous.then(function () {
        var pre = code.parentNode;
        if (!pre.parentNode) return;
        var source = code.textContent;
        return mermaid.render('__md_mermaid_' + (++counter), source).then(function (result) {
          var figure = document.createElement('div');
          figure.className = '__md_mermaid';
          figure.setAttribute('data-mermaid-source', source);
          if (pre.hasAttribute('data-md-line')) figure.setAttribute('data-md-line', pre.getAttribute('data-md-line'));
          figure.innerHTML = result.svg;
          pre.parentNode.replaceChild(figure, pre);
          drawn += 1;
        }, function (error) {
          pre.classList.add('__md_mermaid_error');
          pre.title = String(error && error.message || error);
        });
      });
    }, Promise.resolve()).then(function () { return drawn; });
  }

  function run(event) {
    var list = blocks(event);
    if (!list.length) return;
    engines.use(OFFER, start).then(function (mermaid) { return draw(mermaid, blocks(event)); }).then(function (count) {
      document.documentElement.setAttribute('data-md-mermaid', String(count));
    }, function () {
      if (window.__mdUi) window.__mdUi.toast(window.__t('mermaid.corruptHint'), 'error');
    });
  }

  // The SVG of a diagram's source, for views of the page other than the document (the in-place
  // editor's live picture): at once when the engine is cached, else after the user takes its offer.
  window.__mdMermaidSvg = function (source) {
    return engines.use(OFFER, start).then(function (mermaid) {
      return mermaid.render('__md_mermaid_' + (++counter), source);
    }).then(function (result) { return result.svg; });
  };

  // Each part of the document as it nears the viewport (a small page at once), and what a refresh
  // brings: a large page is never typeset whole in one go.
  if (window.__mdUi) window.__mdUi.decorate(function (root) { run({ blocks: [root] }); });
})();
