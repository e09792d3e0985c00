// Diagrams in in-place editing: while an open block's text is a Mermaid block, its picture is drawn
// below the editor and drawn again a moment after the source changes, whether the block was a diagram
// when it opened or is being typed as one. The picture comes from the page's Mermaid loader, asked
// for when the page has none yet; its engine offer shows when the engine is not downloaded yet.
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

  // The diagram's source in a block's text, or null when the text is no Mermaid block.
  function diagramSource(text) {
    var found = FENCE.exec(text);
    return found ? found[2] : null;
  }

  function stop() {
    if (!watch) return;
    clearInterval(watch.timer);
    watch = null;
  }

  // The SVG of a source, through the page's Mermaid loader; a page that had no diagram when it was
  // assembled gets the loader first.
  function svgOf(source) {
    var loaded = typeof window.__mdMermaidSvg === 'function' || typeof window.__mdLoadEngineJs !== 'function'
      ? Promise.resolve() : window.__mdLoadEngineJs('mermaid');
    return loaded.then(function () {
      if (typeof window.__mdMermaidSvg !== 'function') throw new Error('no diagram engine');
      return window.__mdMermaidSvg(source);
    });
  }

  // One picture is asked for at a time: a source that changes meanwhile is drawn next. A draw that
  // waits for the user to take the engine offer holds the later ones, so the offer is not put up
  // again at every pause in typing. The last picture that drew stays while a source being typed
  // does not parse; it is shown faded.
  function draw(state, source) {
    if (state.busy) {
      state.queued = source;
      return;
    }
    state.busy = true;
    var pane = paneOf(state);
    svgOf(source).then(function (svg) {
      pane.innerHTML = svg;
      pane.classList.remove('__md_le_diagram_error');
      pane.title = '';
    }, function (error) {
      pane.classList.add('__md_le_diagram_error');
      pane.title = String((error && error.message) || error);
    }).then(function () {
      state.busy = false;
      var next = state.queued;
      state.queued = null;
      if (watch === state && next !== null) draw(state, next);
    });
  }

  // The pane under the editor, made when the block's text first reads as a diagram.
  function paneOf(state) {
    if (!state.pane) {
      ui.styleOnce('__md_le_diagram_style', STYLE);
      state.pane = ui.el('div', '__md_le_diagram');
      state.host.appendChild(state.pane);
    }
    return state.pane;
  }

  // A text that stops being a diagram takes its picture away.
  function dropPane(state) {
    if (state.pane && state.pane.parentNode) state.pane.parentNode.removeChild(state.pane);
    state.pane = null;
    state.queued = null;
  }

  function start() {
    stop();
    var editor = typeof window.__mdLiveBlockEditor === 'function' ? window.__mdLiveBlockEditor() : null;
    if (!editor || typeof editor.getContentDOM !== 'function') return;  // a table grid draws no diagram
    var state = {
      editor: editor, host: editor.getContentDOM().closest('.__md_le_block'), pane: null,
      text: editor.getValue(), changed: 0, busy: false, queued: null, timer: 0
    };
    watch = state;
    // The editor tells the page of no single change, so its text is looked at a few times a second.
    state.timer = setInterval(function () {
      var now = state.editor.getValue();
      if (now !== state.text) {
        state.text = now;
        state.changed = Date.now();
      } else if (state.changed && Date.now() - state.changed >= REDRAW_DELAY) {
        state.changed = 0;
        update(state);
      }
    }, 100);
    update(state);
  }

  function update(state) {
    var source = diagramSource(state.text);
    if (source === null) dropPane(state);
    else draw(state, source);
  }

  window.addEventListener('md-live-edit', function (event) {
    if (event.detail === 'block-open') start();
    else if (event.detail === 'block-close' || event.detail === 'leave') stop();
  });
})();
