// Typesets the document's formulas (x-equation elements, display ones with type="display") with
// KaTeX: with the engine cached at once, else after the user takes the download offer. The source
// stays on each element so content refreshed in place is typeset again.
(function () {
  'use strict';
  var engines = window.__mdEngines;
  if (!engines || window.__mdKatexLoader) return;
  window.__mdKatexLoader = true;
  var engine = null;
  var downloaded = false;  // the offer's download just ended: the typesetting after it tells how much it did

  // The formulas not typeset yet among what a content update brought (the document's at first).
  function pending(event) {
    return window.__mdUi.updated(event, 'x-equation:not([data-md-typeset])');
  }

  function start() {
    if (!engine) {
      engine = Promise.all([engines.loadStyle('/_static/katex.min.css', '__md_katex_css'),
        engines.loadScript('/_static/katex.min.js', 'katex')]).then(function () { return window.katex; });
      engine.catch(function () { engine = null; });
    }
    return engine;
  }

  function typeset(katex, event) {
    var list = pending(event);
    list.forEach(function (node) {
      var source = node.textContent;
      node.setAttribute('data-md-source', source);
      node.setAttribute('data-md-typeset', '');
      katex.render(source, node, { displayMode: node.getAttribute('type') === 'display', throwOnError: false });
    });
    return list.length;
  }

  function run(event) {
    if (!pending(event).length) return;
    engines.use({
      id: 'katex', titleKey: 'katex.detected', descKey: 'katex.desc', size: '1.3 MB',
      actionKey: 'highlight.downloadEnable', done: function () { downloaded = true; }
    }, start).then(function (katex) {
      var count = typeset(katex, event);
      document.documentElement.setAttribute('data-md-katex', String(count));
      if (downloaded) window.__mdUi.toast(window.__t('katex.renderComplete', { count: count }));
      downloaded = false;
    }, function () {
      if (window.__mdUi) window.__mdUi.toast(window.__t('katex.loadScriptFailed'), 'error');
    });
  }

  // Each part of the document as it nears the viewport (a small page at once), and what a refresh
  // brings: a large page is never typeset whole in one go.
  if (window.__mdUi) window.__mdUi.decorate(function (root) { run({ blocks: [root] }); });
})();
