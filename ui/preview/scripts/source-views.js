// Read-only views of Markdown texts in the editor library (CodeMirror): one text, or two compared
// side by side or inline with the changed lines marked. The library lays out only the lines on
// screen, so a text of megabytes opens at once. The version history and the comparison window
// share them.
(function () {
  'use strict';
  if (window.__mdSourceViews) return;
  var nonce = document.currentScript ? document.currentScript.nonce : '';
  var loading = null;

  // The library: the page's own when it has it, else loaded once from the program.
  function library() {
    if (window.__cm6) return Promise.resolve(window.__cm6);
    if (!loading) {
      loading = new Promise(function (resolve, reject) {
        var script = document.createElement('script');
        if (nonce) script.nonce = nonce;
        script.src = '/_editorjs/cm6.js?v=' + encodeURIComponent(String(window.__mdEditorJsVersion || ''));
        script.onload = function () {
          if (window.__cm6) resolve(window.__cm6);
          else script.onerror();
        };
        script.onerror = function () {
          loading = null;
          reject(new Error(script.src));
        };
        document.head.appendChild(script);
      });
    }
    return loading;
  }

  function readOnly(cm, dark) {
    return [
      cm.EditorState.readOnly.of(true),
      cm.EditorView.editable.of(false),
      cm.EditorView.lineWrapping,
      cm.lineNumbers(),
      cm.markdown({ base: cm.markdownLanguage }),
      cm.syntaxHighlighting(cm.defaultHighlightStyle),
      cm.EditorView.theme({}, { dark: !!dark })
    ];
  }

  // Each view answers { destroy }; the library must be loaded (library()).
  function single(parent, text, dark) {
    var cm = window.__cm6;
    return new cm.EditorView({ parent: parent, state: cm.EditorState.create({ doc: text, extensions: readOnly(cm, dark) }) });
  }

  // mode "side": the two texts side by side, long unchanged stretches folded; "inline": the right text
  // with the left one's lines shown where they were removed.
  function compare(parent, left, right, mode, dark) {
    var cm = window.__cm6;
    if (mode === 'inline') {
      return new cm.EditorView({
        parent: parent,
        state: cm.EditorState.create({
          doc: right,
          extensions: readOnly(cm, dark).concat([
            cm.unifiedMergeView({ original: left, highlightChanges: true, gutter: true, mergeControls: false })
          ])
        })
      });
    }
    return new cm.MergeView({
      a: { doc: left, extensions: readOnly(cm, dark) },
      b: { doc: right, extensions: readOnly(cm, dark) },
      parent: parent,
      highlightChanges: true,
      gutter: true,
      collapseUnchanged: { margin: 3, minSize: 4 }
    });
  }

  window.__mdSourceViews = { library: library, single: single, compare: compare };
})();
