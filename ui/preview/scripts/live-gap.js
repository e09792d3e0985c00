// New blocks in in-place editing: the pointer in the gap between two rendered blocks, above the first
// or below the last, shows where a paragraph can go; a click there opens an empty editor in the gap,
// whose text goes in at that place.
(function () {
  'use strict';
  var ui = window.__mdUi;
  var blocks = window.__mdBlocks;
  if (!ui || !blocks || window.__mdExportStatic || window !== window.top) return;

  var REACH = 40;  // px looked at above and below the pointer for the blocks around a gap
  var STEP = 4;
  var EDGE = 24;   // px the hint stands above the first block or below the last

  var STYLE = [
    '#__md_le_gap { position: fixed; z-index: 50; display: flex; align-items: center; justify-content: center;',
    '  cursor: pointer; color: var(--md-link, #2563eb); font: 12px/1 system-ui, sans-serif; white-space: nowrap; }',
    '#__md_le_gap::before { content: ""; position: absolute; left: 0; right: 0; top: 50%;',
    '  border-top: 1px dashed currentColor; opacity: .7; }',
    '#__md_le_gap span { position: relative; padding: 1px 8px; border-radius: 8px; background: var(--md-bg, #fff); }',
    // At the document's edges the text stands at the start, clear of the toolbar, which sits on the right.
    '#__md_le_gap.__md_le_gap_edge { justify-content: flex-start; }',
    '#__md_le_gap.__md_le_gap_edge span { margin-left: 24px; }'
  ].join('\n');

  var live = false;
  var hint = null;
  var shown = null;  // the gap the hint stands in
  var frame = 0;

  function blockAt(x, y) {
    var el = document.elementFromPoint(x, y);
    return el && !ui.chrome(el) ? blocks.of(el) : null;
  }

  function isEditor(el) { return !!el && el.classList.contains('__md_le_block'); }

  // The gap under the pointer ({ above, below }, one of them null at the document's ends), when the
  // pointer stands over no block and the blocks found above and below it follow one another.
  function gapAt(x, y) {
    var over = document.elementFromPoint(x, y);
    if (!over || ui.chrome(over) || blocks.of(over) || (over.closest && over.closest('.__md_le_block'))) return null;
    var above = null;
    var below = null;
    for (var d = STEP; d <= REACH && !(above && below); d += STEP) {
      above = above || blockAt(x, y - d);
      below = below || blockAt(x, y + d);
    }
    if (above ? blocks.next(above) !== below : !below || blocks.at(blocks.lineOf(below) - 1)) return null;
    // An editor stands there already.
    if (below ? isEditor(below.previousElementSibling) : isEditor(above.nextElementSibling)) return null;
    return { above: above, below: below };
  }

  function hide() {
    shown = null;
    if (hint) hint.style.display = 'none';
  }

  function show(gap) {
    if (!hint) {
      ui.styleOnce('__md_le_gap_style', STYLE);
      hint = ui.el('div');
      hint.id = '__md_le_gap';
      hint.appendChild(ui.label(ui.el('span'), 'liveEdit.gapInsert'));
      hint.addEventListener('mousedown', function (event) { event.preventDefault(); });
      hint.addEventListener('click', function (event) {
        event.preventDefault();
        var gap = shown;
        hide();
        if (gap && window.__mdLiveOpenGap) window.__mdLiveOpenGap(gap.below);
      });
      document.body.appendChild(hint);
    }
    var above = gap.above && gap.above.getBoundingClientRect();
    var below = gap.below && gap.below.getBoundingClientRect();
    var left = Math.min((above || below).left, (below || above).left);
    var right = Math.max((above || below).right, (below || above).right);
    var top = above ? above.bottom : below.top - EDGE;
    var bottom = below ? below.top : above.bottom + EDGE;
    var height = Math.max(14, bottom - top);
    hint.style.cssText = 'left:' + left + 'px;width:' + (right - left) + 'px;top:' +
      ((top + bottom - height) / 2) + 'px;height:' + height + 'px;';
    hint.classList.toggle('__md_le_gap_edge', !(gap.above && gap.below));
    shown = gap;
  }

  function follow(x, y) {
    frame = 0;
    var over = document.elementFromPoint(x, y);
    if (hint && over && hint.contains(over)) return;
    var gap = gapAt(x, y);
    if (gap) show(gap); else hide();
  }

  document.addEventListener('mousemove', function (event) {
    if (!live || event.buttons || frame) return;
    var x = event.clientX;
    var y = event.clientY;
    frame = requestAnimationFrame(function () { follow(x, y); });
  });
  window.addEventListener('scroll', hide, true);
  window.addEventListener('md-live-edit', function (event) {
    if (event.detail === 'enter') live = true;
    if (event.detail === 'leave') live = false;
    hide();
  });
})();
