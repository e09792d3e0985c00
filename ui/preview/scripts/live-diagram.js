// Diagrams in in-place editing: a Mermaid block opens as its source, with its picture drawn below the
// editor and drawn again a moment after the source changes. The picture comes from the page's
// Mermaid loader (its engine offer shows when the engine is not downloaded yet).
(function () {
  'use strict';
  var ui = window.__mdUi;
  if (!ui || window.__mdExportStatic || window !== window.top) return;

  var REDRAW_DELAY = 400;  // ms after the last change before the picture is drawn again
  var FENCE = /^\s{0,3}(`{3,}|~{3,})\s*mermaid\b[^\n]*\n([\s\S]*?)(?:\n\s{0,3}\1[`~]*\s*)?$/;

  var STYLE = [
    '.__md_le_diagram { border-top: 1px dashed var(--md-chrome-border, #d0d7de); padding: 10px; text-align: center;',
    '  font-family: system-ui, sans-serif; background: var(--md-bg, #fff); border-radius: 0 0 6px 6px; }',
    '.__md_le_diagram svg { max-width: 100%; height: auto; }',
    '.__md_le_diagram.__md_le_diagram_error svg { opacity: .45; }'
  ].join('\n');

  var watch = null;

  // The diagram's source in a fenced block's text, or null when the text is no Mermaid block.
  function diagramSource(text) {
    var found = FENCE.exec(text);
    return found ? found[2] : null;
  }

  function stop() {
    if (!watch) return;
    clearInterval(watch.timer);
    watch = null;
  }

  // The last picture that drew stays while a source being typed does not parse; it is shown faded.
  function draw(state, source) {
    var run = ++state.runs;
    window.__mdMermaidSvg(source).then(function (svg) {
      if (watch !== state || run !== state.runs) return;
      state.pane.innerHTML = svg;
      state.pane.classList.remove('__md_le_diagram_error');
      state.pane.title = '';
    }, function (error) {
      if (watch !== state || run !== state.runs) return;
      state.pane.classList.add('__md_le_diagram_error');
      state.pane.title = String((error && error.message) || error);
    });
  }

  function start() {
    stop();
    var editor = typeof window.__mdLiveBlockEditor === 'function' ? window.__mdLiveBlockEditor() : null;
    if (!editor || typeof editor.getContentDOM !== 'function' || typeof window.__mdMermaidSvg !== 'function') return;
    var text = editor.getValue();
    if (diagramSource(text) === null) return;
    ui.styleOnce('__md_le_diagram_style', STYLE);
    var pane = ui.el('div', '__md_le_diagram');
    editor.getContentDOM().closest('.__md_le_block').appendChild(pane);
    var state = { editor: editor, pane: pane, text: null, changed: 0, runs: 0, timer: 0 };
    watch = state;
    // The editor tells the page of no single change, so its text is looked at a few times a second.
    state.timer = setInterval(function () {
      var now = state.editor.getValue();
      if (now !== state.text) {
        state.text = now;
        state.changed = Date.now();
      } else if (state.changed && Date.now() - state.changed >= REDRAW_DELAY) {
        state.changed = 0;
        var source = diagramSource(now);
        if (source !== null) draw(state, source);
      }
    }, 100);
    state.text = text;
    draw(state, diagramSource(text));
  }

  window.addEventListener('md-live-edit', function (event) {
    if (event.detail === 'block-open') start();
    else if (event.detail === 'block-close' || event.detail === 'leave') stop();
  });
})();
