// Decorations of the document (fold marks, table widths and the like) and what a content update
// changed.
(function () {
  'use strict';
  var ui = window.__mdUi;

  // A small page is decorated whole once parsed. A large one comes in chunks whose layout the
  // browser skips while they are off screen: each chunk is decorated as the browser first lays it out,
  // near the viewport (it says so with "contentvisibilityautostatechange"), so loading never walks
  // (or lays out) the whole document, and nothing is watched frame by frame for every chunk. (The
  // preview frame's groups of blocks are laid out whole and so decorated whole.) A refreshed body
  // starts over; every decorator leaves alone what it has already decorated.
  var CHUNKS = '.md-chunk:not(.md-group)';
  var decorators = [];
  var decorated = [];
  var chunked = false;
  var decoratedChunks = new WeakSet();

  function decorateRoot(root) {
    decorated.push(root);
    if (root.nodeType === 1) decoratedChunks.add(root);
    decorators.forEach(function (decorator) { decorator(root); });
  }

  // Whether the browser lays the chunk's content out now.
  function laidOut(chunk) {
    var first = chunk.firstElementChild;
    return !!first && first.checkVisibility({ contentVisibilityAuto: true });
  }

  function decorateDocument() {
    decorated = [];
    decoratedChunks = new WeakSet();
    var chunks = document.querySelectorAll(CHUNKS);
    chunked = chunks.length > 0;
    if (!chunked) {
      decorateRoot(document);
      return;
    }
    // Chunks shown before the body changed say nothing new: they are decorated now.
    for (var i = 0; i < chunks.length; i++) if (laidOut(chunks[i])) decorateRoot(chunks[i]);
  }

  document.addEventListener('contentvisibilityautostatechange', function (event) {
    var chunk = event.target;
    if (!chunked || event.skipped || decoratedChunks.has(chunk) || !chunk.matches(CHUNKS)) return;
    decorateRoot(chunk);
  }, true);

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
    // with; blocks added to a chunk are decorated with it, at once when it already was. A windowed
    // body's units are no chunks: they come in near the screen and are decorated at once.
    if (event.appended && chunked && !event.windowed) {
      event.blocks.forEach(function (block) {
        if (decoratedChunks.has(block.parentNode)) decorators.forEach(function (decorator) { decorator(block); });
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

  // The elements matching the selector in a run of sibling blocks, in document order: one query of
  // their parent (a piece of the body, never the body itself), cut by halves to the run.
  function matchingRun(first, last, selector) {
    var all = first.parentNode.querySelectorAll(selector);
    // The first of `all` from `low` on for which `past` holds (it holds for all after it too).
    function firstPast(low, past) {
      for (var high = all.length; low < high;) {
        var middle = (low + high) >> 1;
        if (past(all[middle])) high = middle;
        else low = middle + 1;
      }
      return low;
    }
    var from = firstPast(0, function (node) {
      return !(first.compareDocumentPosition(node) & Node.DOCUMENT_POSITION_PRECEDING);
    });
    var to = firstPast(from, function (node) {
      var place = last.compareDocumentPosition(node);
      return (place & Node.DOCUMENT_POSITION_FOLLOWING) && !(place & Node.DOCUMENT_POSITION_CONTAINED_BY);
    });
    return Array.prototype.slice.call(all, from, to);
  }

  // The elements matching the selector that an "md-content-updated" event brought (without an event,
  // or for a whole new body, those of the whole document). The later part of a large page brings
  // hundreds of sibling blocks a turn: each run of them is searched at once.
  function updated(event, selector) {
    if (!event || !event.blocks) return matching(document, selector);
    var blocks = event.blocks;
    var found = [];
    var add = function (nodes) { for (var i = 0; i < nodes.length; i++) found.push(nodes[i]); };
    for (var start = 0, end; start < blocks.length; start = end) {
      for (end = start + 1; end < blocks.length && blocks[end] === blocks[end - 1].nextElementSibling;) end++;
      if (end - start > 1 && blocks[start].parentNode !== document.body) {
        add(matchingRun(blocks[start], blocks[end - 1], selector));
        continue;
      }
      // Under the body itself each block is searched: a query of the body would walk the whole page.
      for (var b = start; b < end; b++) add(matching(blocks[b], selector));
    }
    return found;
  }

  var HEADINGS = 'h1, h2, h3, h4, h5, h6';

  // Whether the update may have changed the document's headings.
  function headingsUpdated(event) {
    if (!event || !event.blocks) return true;
    return event.blocks.concat(event.removed || []).some(function (block) { return matching(block, HEADINGS).length > 0; });
  }

  ui.decorate = decorate;
  ui.matching = matching;
  ui.updated = updated;
  ui.headingsUpdated = headingsUpdated;
})();
