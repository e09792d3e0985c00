// Colours the document's code blocks with highlight.js: with the engine cached at once, else after
// the user takes the download offer. The style sheet follows the page's light or dark theme.
(function () {
  'use strict';
  var engines = window.__mdEngines;
  if (!engines || window.__mdHighlightLoader) return;
  window.__mdHighlightLoader = true;
  var engine = null;

  // The code blocks not coloured yet among what a content update brought (the document's at first).
  function pending(event) {
    return window.__mdUi.updated(event, 'pre > code:not(.language-mermaid):not(.hljs)');
  }

  function applyTheme() {
    return engines.loadStyle(engines.dark() ? '/_static/highlight-dark.min.css' : '/_static/highlight.min.css',
      '__md_highlight_css');
  }

  function start() {
    if (!engine) {
      engine = Promise.all([applyTheme(), engines.loadScript('/_static/highlight.min.js', 'hljs')]).then(function () {
        window.hljs.configure({ ignoreUnescapedHTML: true });
        new MutationObserver(function () { applyTheme().catch(function () { /* the colours stay as they were */ }); })
          .observe(document.documentElement, { attributes: true, attributeFilter: ['data-theme'] });
        return window.hljs;
      });
      engine.catch(function () { engine = null; });
    }
    return engine;
  }

  function run(event) {
    if (!pending(event).length) return;
    engines.use({
      id: 'highlight', titleKey: 'highlight.codeDetected', descKey: 'highlight.codeDesc', size: '130 KB',
      actionKey: 'highlight.downloadEnable', doneKey: 'highlight.downloadComplete'
    }, start).then(function (hljs) {
      var list = pending(event);
      list.forEach(function (code) { hljs.highlightElement(code); });
      document.documentElement.setAttribute('data-md-highlight', String(list.length));
    }, function () {
      if (window.__mdUi) window.__mdUi.toast(window.__t('highlight.scriptLoadFailed'), 'error');
    });
  }

  // Each part of the document as it nears the viewport (a small page at once), and what a refresh
  // brings: a large page is never typeset whole in one go.
  if (window.__mdUi) window.__mdUi.decorate(function (root) { run({ blocks: [root] }); });
})();
