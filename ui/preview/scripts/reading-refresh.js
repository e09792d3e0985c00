// In-place refresh of the reading view. A change of the file re-renders only the blocks whose source
// lines changed (line diff over the document text); whatever cannot be patched safely swaps the whole
// document body, keeping the page chrome, scripts and styles. Resolves false when the page must reload.
// Task boxes of the reading view flip the box in the file itself.
(function () {
  'use strict';
  var body = document.body;
  // The document text the page shows, once the first refresh has read it; as its lines after an
  // editing mode showed lines, joined when a whole text is asked for.
  var source = null;

  function sourceText() {
    if (Array.isArray(source)) source = source.join('\n');
    return source;
  }

  function isChrome(node) {
    if (node.nodeType !== 1) return false;
    if (node.id && node.id.indexOf('__md_') === 0) return true;
    return node.tagName === 'SCRIPT' && !!node.nonce;  // our own scripts carry the page nonce
  }

  function contentEnd() { return document.getElementById('__md_live_reload'); }

  function isChunk(node) { return node.nodeType === 1 && node.classList.contains('md-chunk'); }

  function isFootnotes(node) { return node.nodeType === 1 && node.classList.contains('md-footnotes'); }

  // A large page's later chunks stand in groups in the body (see the later-body script); the
  // document's flow runs through a group as if its chunks stood in its place.
  function isLaterGroup(node) { return node.nodeType === 1 && node.classList.contains('md-later-group'); }

  // The element after this child of the body or of a group, in the flow: out of the group past its
  // end, into a group at its first chunk.
  function flowNext(el) {
    var next = el.nextElementSibling;
    if (!next && isLaterGroup(el.parentNode)) next = el.parentNode.nextElementSibling;
    while (next && isLaterGroup(next)) next = next.firstElementChild || next.nextElementSibling;
    return next;
  }

  function flowPrevious(el) {
    var previous = el.previousElementSibling;
    if (!previous && isLaterGroup(el.parentNode)) previous = el.parentNode.previousElementSibling;
    while (previous && isLaterGroup(previous)) previous = previous.lastElementChild || previous.previousElementSibling;
    return previous;
  }

  // The node after this one in the document's flow: past the end of a chunk, the first node of the
  // next chunk (empty chunks skipped).
  function following(node) {
    if (node.nextSibling || !isChunk(node.parentNode)) return node.nextSibling;
    for (var chunk = flowNext(node.parentNode); chunk && isChunk(chunk); chunk = flowNext(chunk)) {
      if (chunk.firstChild) return chunk.firstChild;
    }
    return null;
  }

  // ---- groups of blocks in the preview frame ----
  // The split editor's preview shares the editor's thread, and a body of thousands of blocks makes
  // the browser walk all of them to lay out a one-paragraph change. The frame keeps its top-level
  // blocks in chunks of a few dozen, which are never skipped (scroll sync reads every block's place),
  // so that a change lays out one chunk and the body's few children.
  var GROUP_BLOCKS = 64;
  var grouping = window !== window.top;

  // Puts the loose content of the container (the body or a fragment of it) into chunks, each run of
  // content between chrome, footnotes and existing chunks in its own, GROUP_BLOCKS blocks a chunk.
  function groupBlocks(container) {
    var group = null;
    var count = 0;
    for (var node = container.firstChild; node;) {
      var next = node.nextSibling;
      if (isChrome(node) || isFootnotes(node) || isChunk(node)) {
        group = null;
      } else if (group || node.nodeType === 1) {
        if (!group || count === GROUP_BLOCKS) {
          group = document.createElement('div');
          group.className = 'md-chunk md-group';
          container.insertBefore(group, node);
          count = 0;
        }
        group.appendChild(node);
        if (node.nodeType === 1 && node.hasAttribute('data-md-line')) count++;
      }
      node = next;
    }
  }

  // A group that a change has made more than twice as long as it should be is cut again.
  function regroupIfLong(group) {
    if (!group.classList.contains('md-group') ||
        group.querySelectorAll(':scope > [data-md-line]').length <= 2 * GROUP_BLOCKS) return;
    var fragment = document.createDocumentFragment();
    while (group.firstChild) fragment.appendChild(group.firstChild);
    groupBlocks(fragment);
    group.parentNode.replaceChild(fragment, group);
  }

  function contentNodes() {
    var end = contentEnd();
    var nodes = [];
    for (var node = body.firstChild; node && node !== end; node = node.nextSibling) {
      if (!isChrome(node)) nodes.push(node);
    }
    return nodes;
  }

  function parseBody(html) {
    return new DOMParser().parseFromString(html, 'text/html').body;
  }

  // "document" when the whole body was replaced; "blocks" when some blocks were, and then the event
  // names them (`blocks` inserted, `removed` taken out), so that listeners need not walk the rest.
  function announce(kind, change) {
    var event = new CustomEvent('md-content-updated', { detail: kind });
    if (change) {
      event.blocks = change.blocks;
      event.removed = change.removed;
    }
    window.dispatchEvent(event);
  }

  // Replaces the document body shown by the body of the given HTML (scripts in it stay inert). False,
  // changing nothing, when the HTML is the loading page of a tab that renders again.
  window.__mdSwapDocumentHtml = function (html) {
    var fresh = parseBody(html);
    if (fresh.querySelector('#__md_loading')) return false;
    var old = contentNodes();
    var anchor = old.length ? old[old.length - 1].nextSibling : contentEnd();
    while (anchor && !isChrome(anchor) && anchor !== contentEnd()) anchor = anchor.nextSibling;
    var fragment = document.createDocumentFragment();
    while (fresh.firstChild) {
      var node = fresh.firstChild;
      if (isChrome(node)) fresh.removeChild(node);
      else fragment.appendChild(document.adoptNode(node));
    }
    if (grouping) groupBlocks(fragment);
    old.forEach(function (node) { node.parentNode.removeChild(node); });
    body.insertBefore(fragment, anchor || null);
    announce('document');
    return true;
  };

  function json(response) {
    if (!response.ok) throw new Error('HTTP ' + response.status);
    return response.json();
  }

  // The tab's rendered document from the server ({ html, mtime, size }: the stamp of the file it was
  // rendered from, when known), else the page's own address (no stamp).
  function freshDocument() {
    var stamp = 't=' + Date.now();
    return fetch('/_preview/html?' + stamp, { cache: 'no-store' }).then(json).then(function (answer) {
      if (typeof answer.html !== 'string') throw new Error('no html');
      return answer;
    }).catch(function () {
      var own = location.pathname + location.search + (location.search ? '&' : '?') + stamp;
      return fetch(own, { cache: 'no-store' }).then(function (response) {
        if (!response.ok) throw new Error('HTTP ' + response.status);
        return response.text();
      }).then(function (html) { return { html: html }; });
    });
  }

  // The stamp of the file the body shows, for the while the page knows no text of its own: the one
  // it was served from, then that of each render swapped in.
  var shownStamp = window.__mdSourceStamp || null;

  function swapFromServer() {
    if (window.__mdExportStatic) return Promise.resolve(null);
    return freshDocument().then(function (fresh) {
      if (!window.__mdSwapDocumentHtml(fresh.html)) return null;
      shownStamp = fresh.mtime != null ? { mtime: fresh.mtime, size: fresh.size } : null;
      return fresh;
    }).catch(function () { return null; });
  }

  window.__mdSwapFromServer = function () {
    return swapFromServer().then(function (fresh) { return fresh !== null; });
  };

  // ---- block patching by line diff ----
  // Lines as the page counts them: a final line break ends the last line rather than starting one.
  function countLines(text, from, to) {
    var n = 0;
    for (var i = text.indexOf('\n', from); i !== -1 && i < to; i = text.indexOf('\n', i + 1)) n++;
    return to > from && text.charCodeAt(to - 1) !== 10 ? n + 1 : n;
  }

  // How many characters two texts share at their start, or at their end, up to `limit`. Slices are
  // compared first, which the engine does natively: a loop over the characters of a long text costs
  // milliseconds, tens of them before the loop is compiled.
  var SLICE = 2048;

  function sharedHead(a, b, limit) {
    var n = 0;
    while (n + SLICE <= limit && a.slice(n, n + SLICE) === b.slice(n, n + SLICE)) n += SLICE;
    while (n < limit && a.charCodeAt(n) === b.charCodeAt(n)) n++;
    return n;
  }

  function sharedTail(a, b, limit) {
    var n = 0;
    while (n + SLICE <= limit && a.slice(a.length - n - SLICE, a.length - n) === b.slice(b.length - n - SLICE, b.length - n)) n += SLICE;
    while (n < limit && a.charCodeAt(a.length - 1 - n) === b.charCodeAt(b.length - 1 - n)) n++;
    return n;
  }

  // The changed lines of two texts, found on the texts themselves (no copy of every line, which a
  // keystroke in a long document cannot afford): 1-based first changed line, the last changed line of
  // the old and of the new text, both texts' line counts, and the changed lines' text on each side.
  function changedLines(oldText, newText) {
    var p = sharedHead(oldText, newText, Math.min(oldText.length, newText.length));
    var head = p > 0 ? oldText.lastIndexOf('\n', p - 1) + 1 : 0;  // the start of the line the first difference is in
    var q = sharedTail(oldText, newText, Math.min(oldText.length, newText.length) - head);
    // The unchanged tail begins at a line start in both texts.
    var oldTail = oldText.length - q;
    var newTail = newText.length - q;
    while (oldTail < oldText.length && !((oldTail === 0 || oldText.charCodeAt(oldTail - 1) === 10) &&
                                         (newTail === 0 || newText.charCodeAt(newTail - 1) === 10))) {
      var next = oldText.indexOf('\n', oldTail);
      var step = (next === -1 ? oldText.length : next + 1) - oldTail;
      oldTail += step;
      newTail += step;
    }
    var tailLines = countLines(oldText, oldTail, oldText.length);
    var oldLast = countLines(oldText, 0, oldTail);
    var newLast = countLines(newText, 0, newTail);
    return {
      first: countLines(oldText, 0, head) + 1, oldLast: oldLast, newLast: newLast,
      oldCount: oldLast + tailLines, newCount: newLast + tailLines,
      oldChanged: oldText.slice(head, oldTail), newChanged: newText.slice(head, newTail)
    };
  }

  // Lines that can change the meaning of text far away (fences, math, HTML, definitions, front matter).
  var FAR_REACHING = /^[ \t]{0,3}(```|~~~|\$\$|:::|<|\[[^\]]+\]:|---[ \t]*$|\+\+\+)/m;

  function farReaching(text) { return FAR_REACHING.test(text.replace(/\r/g, '')); }

  var HEADING = /^H[1-6]$/;

  function lineOf(el) { return parseInt(el.getAttribute('data-md-line'), 10); }

  // The document's top-level blocks (those of its chunks included), in order. The browser's own query:
  // a walk over the body's children in script costs a long document several milliseconds a key.
  function topBlocks() {
    return body.querySelectorAll(':scope > [data-md-line], :scope > .md-chunk > [data-md-line], :scope > .md-later-group > .md-chunk > [data-md-line]');
  }

  function renderRange(text, start, end) {
    return fetch('/_edit/render', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      // A Blob body: the browser copies a long text body on this thread, which holds up typing.
      body: new Blob([JSON.stringify(start ? { content: text, start: start, end: end } : { content: text })])
    }).then(json).then(function (answer) {
      if (!answer.ok || typeof answer.html !== 'string') throw new Error(answer.error || 'render failed');
      return answer.html;
    });
  }

  // A render of the text's lines start to end, for the patch.
  function textRender(text) {
    return function (start, end) { return renderRange(text, start, end); };
  }

  // Patches the blocks of the changed lines (as `changedLines` gives them), rendering them with
  // `render(start, end)`; false when it cannot.
  function patchBlocks(change, render) {
    if (change.first > change.oldCount && change.first > change.newCount) return Promise.resolve(true);
    if (farReaching(change.oldChanged) || farReaching(change.newChanged)) return Promise.resolve(false);
    var blocks = blocksNear(change.first, change.oldLast);
    var at = -1;
    for (var i = 0; i < blocks.length && lineOf(blocks[i]) <= change.first; i++) at = i;
    if (at < 0) return Promise.resolve(false);
    // One block of context: a changed line may join the block before it, unless that is a heading.
    var from = at > 0 && !HEADING.test(blocks[at - 1].tagName) ? at - 1 : at;
    var until = at + 1;
    while (until < blocks.length && lineOf(blocks[until]) <= change.oldLast) until++;
    // The changed blocks share their parent, or all sit in chunks (consecutive ones, as blocks are).
    var parent = blocks[from].parentNode;
    for (var k = from; k < until; k++) {
      var holder = blocks[k].parentNode;
      if (holder !== parent && !(isChunk(holder) && isChunk(parent))) return Promise.resolve(false);
    }
    var delta = change.newCount - change.oldCount;
    var startLine = lineOf(blocks[from]);
    var nextOld = Math.min(nextStart(blocks[until - 1]), change.oldCount + 1);
    var endLine = nextOld - 1 + delta;
    // On a windowed body the walk ends at a unit's edge: a change past it is not this patch's.
    if (endLine < startLine || change.oldLast >= nextOld) return Promise.resolve(false);
    var windowed = !!window.__mdWindowed;
    return render(startLine, endLine).then(function (html) {
      var fresh = parseBody(html);
      var notes = fresh.querySelector(':scope > .md-footnotes');
      if (notes) notes.parentNode.removeChild(notes);
      var rendered = Array.prototype.filter.call(fresh.children, function (el) { return el.hasAttribute('data-md-line'); });
      if (!rendered.length || lineOf(rendered[0]) !== startLine ||
          lineOf(rendered[rendered.length - 1]) > endLine) return false;
      var stop = until < blocks.length ? blocks[until] : null;
      var node = blocks[from];
      var removed = [];
      var emptied = [];  // chunks after the first that the change reached
      while (node && node !== stop && !isChrome(node) && !isFootnotes(node) && !isChunk(node)) {
        var next = following(node);
        var owner = node.parentNode;
        if (owner !== parent && emptied.indexOf(owner) < 0) emptied.push(owner);
        owner.removeChild(node);
        if (node.nodeType === 1) removed.push(node);
        node = next;
      }
      if (windowed) moveLinesAfter(change.oldLast, delta);
      // The new blocks take the place of the first one, before what follows them in its parent.
      var anchor = node && node.parentNode === parent ? node : null;
      var inserted = [];
      while (fresh.firstChild) {
        var added = parent.insertBefore(document.adoptNode(fresh.firstChild), anchor);
        if (added.nodeType === 1) inserted.push(added);
      }
      emptied.forEach(function (chunk) { if (!chunk.firstElementChild) chunk.parentNode.removeChild(chunk); });
      regroupIfLong(parent);
      // A windowed body's footnotes come with its last unit from the server.
      if (windowed) {
        announce('blocks', { blocks: inserted, removed: removed });
        return true;
      }
      if (delta) {
        (until < blocks.length ? blocksFrom(blocks[until]) : []).forEach(function (block) {
          [block].concat(Array.prototype.slice.call(block.querySelectorAll('[data-md-line]'))).forEach(function (el) {
            el.setAttribute('data-md-line', String(lineOf(el) + delta));
          });
        });
      }
      var oldNotes = body.querySelector('.md-footnotes');
      if (oldNotes) removed.push(oldNotes);
      if (notes) inserted.push(notes);
      if (oldNotes && notes) oldNotes.parentNode.replaceChild(document.adoptNode(notes), oldNotes);
      else if (oldNotes) oldNotes.parentNode.removeChild(oldNotes);
      else if (notes) {
        var all = topBlocks();
        var last = all[all.length - 1];
        if (last) last.parentNode.insertBefore(document.adoptNode(notes), last.nextSibling);
      }
      announce('blocks', { blocks: inserted, removed: removed });
      return true;
    });
  }

  // The document's text as it is now: { content, mtime, size } (the file's stamp, taken before the
  // read), or { content, live } for a live session's text.
  function readSource() {
    return fetch('/_edit/content', { cache: 'no-store' }).then(json).then(function (answer) {
      if (typeof answer.content !== 'string') throw new Error(answer.error || 'no content');
      return answer;
    });
  }

  // Whether a text read is the one a page was rendered from (`rendered`: the page's stamp). A file
  // changed between the render and the read (even half written) would give the page a text it does
  // not show, and every later patch would land on the wrong blocks. A live session's text is what the
  // tab renders.
  function readShows(read, rendered) {
    return read.live === true ||
      (!!rendered && rendered.mtime != null && rendered.mtime === read.mtime && rendered.size === read.size);
  }

  // The reaction to a changed file. The first refresh swaps the whole body; later ones patch blocks.
  // Refreshes run one after another, so none patches blocks that another is replacing.
  var queue = Promise.resolve();
  // A large page takes its body in after the first screen: nothing patches blocks before the body is
  // whole, and a body given up shows no text the page could know.
  var bodyGivenUp = false;
  if (window.__mdBodyComplete) {
    queue = window.__mdBodyComplete.then(function (whole) {
      bodyGivenUp = !whole;
      if (bodyGivenUp) source = null;
    });
  }
  window.__mdNormalExternalRefresh = function () {
    if (window.__mdExportStatic) return Promise.resolve(false);
    var run = queue.then(refreshOnce);
    queue = run.catch(function () {});
    return run;
  };

  // For what changes the file from a read (readSource's answer): the text read becomes the page's own
  // only when the body shows it, by the page's own text when it knows it, else by the stamp. A change
  // made outside meanwhile is the refresh's to show.
  window.__mdTakeShownRead = function (read) {
    var known = sourceText();
    if (known !== null ? known === read.content : readShows(read, shownStamp)) window.__mdSetShownSource(read.content);
  };

  // The text the page was rendered from, read once the page is up, so that the first change of the
  // file already patches only its own blocks.
  function primeSource() {
    queue = queue.then(function () {
      if (source !== null) return;
      return readSource().then(function (read) {
        if (source === null && readShows(read, shownStamp)) source = read.content;
      }, function () {});
    });
  }

  // The whole body from the server's render; the text read becomes the page's only if that render
  // came from it.
  function swapKnowing(read) {
    source = null;
    return swapFromServer().then(function (fresh) {
      if (fresh && read && readShows(read, fresh)) source = read.content;
      return fresh !== null;
    });
  }

  function refreshOnce() {
    return readSource().then(function (read) {
      var known = sourceText();
      var text = read.content;
      if (known === text) return true;
      if (known === null) return swapKnowing(read);
      source = text;
      return patchBlocks(changedLines(known, text), textRender(text)).catch(function () { return false; }).then(function (patched) {
        return patched || swapKnowing(read);
      });
    }, function () {
      return swapKnowing(null);
    });
  }

  // For the editing modes: the text the page now shows (after a save of their own).
  // The text may come as its lines (an array the caller no longer changes).
  window.__mdSetShownSource = function (text) {
    source = !bodyGivenUp && (typeof text === 'string' || Array.isArray(text)) ? text : null;
  };
  // The text the page shows, when it has been read (the rich-text copy takes whole blocks from it).
  window.__mdShownSource = function () { return sourceText(); };

  // ---- the document's top-level blocks, for the scripts that map the page to source lines ----
  // A windowed body (see the windowed-body script) holds its blocks after the first screen in units,
  // runs of whole blocks; what lies between two units the page may not hold, so the walk from block
  // to block ends at a unit's edge, and at the first screen's.
  function windowedBox() { return window.__mdWindowed ? window.__mdWindowed.box : null; }

  function isUnit(node) { return !!node && node.parentNode === windowedBox() && node.classList.contains('md-unit'); }

  function isTopBlock(el) {
    if (el.nodeType !== 1 || !el.hasAttribute('data-md-line') || isChrome(el)) return false;
    var parent = el.parentNode;
    if (parent === body || isUnit(parent)) return true;
    return isChunk(parent) && (parent.parentNode === body || isLaterGroup(parent.parentNode));
  }

  function firstTopBlock(from) {
    for (var el = from; el; el = el.nextElementSibling) if (isTopBlock(el)) return el;
    return null;
  }

  function lastTopBlock(from) {
    for (var el = from; el; el = el.previousElementSibling) if (isTopBlock(el)) return el;
    return null;
  }

  function nextBlock(el) {
    var next = firstTopBlock(el.nextElementSibling);
    if (next || el.parentNode === body || isUnit(el.parentNode)) return next;
    for (var chunk = flowNext(el.parentNode); chunk && !next && chunk !== windowedBox(); chunk = flowNext(chunk)) next = firstTopBlock(chunk.firstElementChild);
    return next;
  }

  function previousBlock(el) {
    var previous = lastTopBlock(el.previousElementSibling);
    if (previous || el.parentNode === body || isUnit(el.parentNode)) return previous;
    for (var chunk = flowPrevious(el.parentNode); chunk && !previous; chunk = flowPrevious(chunk)) previous = lastTopBlock(chunk.lastElementChild);
    return previous;
  }

  // The block and those after it.
  function blocksFrom(el) {
    var all = [];
    for (var block = el; block; block = nextBlock(block)) all.push(block);
    return all;
  }

  // The body's children are searched by halves (a group's chunks then too), then the chunk found one
  // block after another: a long document's blocks are never all visited.
  function blockAt(line) {
    var windowed = window.__mdWindowed;
    var unit = windowed ? windowed.unitAt(line) : -1;
    if (unit >= 0) return windowed.isShown(unit) ? lastTopBlockBy(windowed.unitElement(unit).firstElementChild, line) : null;
    var found = lastStartingBy(body.children, line);
    if (found && isLaterGroup(found)) found = lastStartingBy(found.children, line);
    if (!found || isTopBlock(found)) return found;
    return lastTopBlockBy(found.firstElementChild, line);
  }

  // The last top-level block from `from` on among its siblings whose first line is at or before the line.
  function lastTopBlockBy(from, line) {
    var best = null;
    for (var el = firstTopBlock(from); el && lineOf(el) <= line; el = firstTopBlock(el.nextElementSibling)) best = el;
    return best;
  }

  // The last of the elements, in document order, whose first line is at or before the line.
  function lastStartingBy(children, line) {
    var found = null;
    for (var low = 0, high = children.length - 1; low <= high;) {
      var middle = (low + high) >> 1;
      var probe = middle;
      var start = NaN;
      while (probe <= high && isNaN(start = firstLine(children[probe]))) probe++;
      if (probe <= high && start <= line) {
        found = children[probe];
        low = probe + 1;
      } else {
        high = middle - 1;
      }
    }
    return found;
  }

  // The first line of the block after this one in the document: the next block the walk finds, or on
  // a windowed body the first line of the next unit when that comes first; Infinity after the last.
  function nextStart(el) {
    var next = nextBlock(el);
    var start = next ? lineOf(next) : Infinity;
    return window.__mdWindowed ? Math.min(start, window.__mdWindowed.lineAfter(lineOf(el))) : start;
  }

  // Lines after `after` moved by `by` on a windowed body: its blocks, and the units it does not hold.
  function moveLinesAfter(after, by) {
    if (!by) return;
    Array.prototype.forEach.call(body.querySelectorAll('[data-md-line]'), function (el) {
      var line = lineOf(el);
      if (line > after) el.setAttribute('data-md-line', String(line + by));
    });
    window.__mdWindowed.moveLines(after, by);
  }

  // What a patch of lines first to last looks at: the block before the one of line `first`, that
  // block, and those after it up to the first that starts after line `last`.
  function blocksNear(first, last) {
    var found = blockAt(first);
    if (!found) return [];
    var near = [found];
    var before = previousBlock(found);
    if (before) near.unshift(before);
    for (var next = nextBlock(found); next; next = nextBlock(next)) {
      near.push(next);
      if (lineOf(next) > last) break;
    }
    return near;
  }

  // The first source line of a child of the body or of a group: its own, or its first block's when it
  // is a chunk or a group; NaN for the page's chrome and what has no line.
  function firstLine(child) {
    if (isTopBlock(child)) return lineOf(child);
    if (isLaterGroup(child)) return child.firstElementChild ? firstLine(child.firstElementChild) : NaN;
    var first = isChunk(child) ? firstTopBlock(child.firstElementChild) : null;
    return first ? lineOf(first) : NaN;
  }

  window.__mdBlocks = {
    lineOf: lineOf,
    // The top-level block that holds the node, or null.
    of: function (node) {
      for (var el = node && node.nodeType === 1 ? node : node && node.parentElement; el; el = el.parentElement) {
        if (isTopBlock(el)) return el;
      }
      return null;
    },
    // The element after this one, across chunk borders (a heading's section runs over them).
    after: function (el) {
      for (var node = following(el); node; node = following(node)) if (node.nodeType === 1) return node;
      return null;
    },
    // The block after this one, across chunk borders.
    next: nextBlock,
    // The block of a source line: the last one that starts at or before it.
    at: blockAt,
    // Source lines start to end (1-based, inclusive) of the block: up to the next block, without the
    // blank lines before it.
    range: function (el, lines) {
      var start = lineOf(el);
      var last = lines.length - (lines[lines.length - 1] === '' ? 1 : 0);
      var end = Math.min(nextStart(el) - 1, last);
      while (end > start && !lines[end - 1].trim()) end--;
      return { start: start, end: Math.max(start, end) };
    }
  };

  function renderWhole(text) {
    return renderRange(text).then(window.__mdSwapDocumentHtml);
  }

  // For the split editor's preview: shows the given text, patching the blocks whose lines changed
  // where it can and rendering the whole text where it cannot. Resolves once it is shown.
  window.__mdShowText = function (text) {
    var run = queue.then(function () {
      var known = sourceText();
      if (known === text) return true;
      var shown = known === null ? renderWhole(text) : patchBlocks(changedLines(known, text), textRender(text)).catch(function () { return false; })
        .then(function (patched) { return patched || renderWhole(text); });
      return shown.then(function (done) {
        source = done ? text : null;
        return done;
      });
    });
    queue = run.catch(function () { source = null; });
    return run;
  };

  // ---- showing lines: the editing modes hold the document as lines ----
  // The changed lines of two line lists (as `changedLines` gives them); null when nothing changed.
  // The lines an edit leaves are the same strings in both lists, which compare at once.
  function changedLineList(before, after) {
    var limit = Math.min(before.length, after.length);
    var p = 0;
    while (p < limit && before[p] === after[p]) p++;
    if (p === before.length && p === after.length) return null;
    var q = 0;
    while (q < limit - p && before[before.length - 1 - q] === after[after.length - 1 - q]) q++;
    var counted = function (lines) { return lines.length - (lines[lines.length - 1] === '' ? 1 : 0); };
    return {
      first: p + 1, oldLast: before.length - q, newLast: after.length - q,
      oldCount: counted(before), newCount: counted(after),
      oldChanged: before.slice(p, before.length - q).join('\n'), newChanged: after.slice(p, after.length - q).join('\n')
    };
  }

  // What a range render reads outside its range: the footnote definitions with their continuation
  // lines and the link reference definitions, both outside code fences. The line rules are the
  // server's; a line that is none of these reads to it as an empty line.
  var SPACE = '\t-\r \u0085\u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000';  // Unicode White_Space
  var ONE_SPACE = new RegExp('^[' + SPACE + ']');
  var LEADING_SPACE = new RegExp('^[' + SPACE + ']+');
  var FOOTNOTE_LABEL = /^[\p{Alphabetic}\p{Nd}\p{Nl}\p{No}_-]+$/u;
  var NOTE = 1;
  var DEFINITION = 2;
  var FENCE = 3;

  // Whether the start-trimmed line opens, closes or lies on a fence line; opens or closes `fence`.
  function fenceLine(fence, s) {
    var mark = s.charAt(0);
    if (mark !== '`' && mark !== '~') return false;
    var run = 1;
    while (s.charAt(run) === mark) run++;
    if (run < 3) return false;
    var rest = s.slice(run);
    if (!fence.open) {
      if (mark === '`' && rest.indexOf('`') >= 0) return false;  // inline code
      fence.open = true;
      fence.mark = mark;
      fence.run = run;
    } else if (mark === fence.mark && run >= fence.run && /^ *$/.test(rest)) {
      fence.open = false;
    }
    return true;
  }

  function isFootnoteDefinition(line) {
    var close = line.indexOf(']:', 2);
    return line.charAt(1) === '^' && close > 2 && FOOTNOTE_LABEL.test(line.slice(2, close));
  }

  function isReferenceDefinition(line) {
    for (var i = 0; i < 3 && ONE_SPACE.test(line); i++) line = line.slice(1);
    var close = line.indexOf(']');
    return line.charAt(0) === '[' && close > 1 && line.charAt(close + 1) === ':' &&
      line.slice(close + 2).replace(LEADING_SPACE, '') !== '';
  }

  // Most lines start with a printable ASCII character, which is no white space.
  function startsWithSpace(line) {
    var code = line.charCodeAt(0);
    return (code <= 32 || code >= 0x85) && ONE_SPACE.test(line);
  }

  // The kind of the next line of a document read from its start (NOTE, DEFINITION, FENCE or 0);
  // `state` carries the open fence and whether a footnote is open.
  function lineKind(state, line) {
    if (state.note && (line.lastIndexOf('    ', 0) === 0 || line.charAt(0) === '\t')) return NOTE;
    state.note = false;
    var first = line.charAt(0);
    var marked = first === '[' || first === '`' || first === '~';
    var space = !marked && startsWithSpace(line);
    if (!marked && !space) return 0;
    if (fenceLine(state.fence, line.replace(LEADING_SPACE, ''))) return FENCE;
    if (state.fence.open || !(first === '[' || space)) return 0;
    state.note = first === '[' && isFootnoteDefinition(line);
    return state.note ? NOTE : isReferenceDefinition(line) ? DEFINITION : 0;
  }

  // The listed lines in order, an empty line for each run of other lines between them (and after
  // line `from`, where they begin).
  function withGaps(lines, indexes, from) {
    var out = [];
    indexes.forEach(function (index) {
      if (index > from + 1) out.push('');
      out.push(lines[index]);
      from = index;
    });
    return out;
  }

  // What to send for a render of lines start to end: those lines, and around them only what the
  // render reads elsewhere, each run of other lines as one empty line (`text`); the range begins at
  // line `first` of it. A fence open where the range begins keeps its opening line, and one open
  // where it ends its closing line.
  function rangeText(lines, start, end) {
    var state = { fence: { open: false }, note: false };
    var before = [];
    var after = [];
    var opener = -1;
    var i;
    for (i = 0; i < start - 1; i++) {
      var wasOpen = state.fence.open;
      var kind = lineKind(state, lines[i]);
      if (kind === NOTE || kind === DEFINITION) before.push(i);
      else if (kind === FENCE && wasOpen !== state.fence.open) opener = state.fence.open ? i : -1;
    }
    if (opener >= 0) before.push(opener);
    for (; i < end; i++) lineKind(state, lines[i]);
    var closing = state.fence.open;
    for (; i < lines.length; i++) {
      var kindAfter = lineKind(state, lines[i]);
      if (kindAfter === NOTE || kindAfter === DEFINITION || (closing && !state.fence.open)) after.push(i);
      if (!state.fence.open) closing = false;
    }
    var head = withGaps(lines, before, -1);
    if (start > 1 && before[before.length - 1] !== start - 2) head.push('');
    return { text: head.concat(lines.slice(start - 1, end), withGaps(lines, after, end - 1)).join('\n') + '\n', first: head.length + 1 };
  }

  // Renders lines start to end of the document given as lines, sending only what the render reads;
  // the rendered line numbers are moved to the document's own.
  function renderLines(lines, start, end) {
    var range = rangeText(lines, start, end);
    var shift = start - range.first;
    return renderRange(range.text, range.first, range.first + end - start).then(function (html) {
      if (!shift) return html;
      var fresh = parseBody(html);
      fresh.querySelectorAll('[data-md-line]').forEach(function (el) { el.setAttribute('data-md-line', String(lineOf(el) + shift)); });
      return fresh.innerHTML;
    });
  }

  // Shows the document given as its lines, as `__mdShowText` does; the blocks it patches are rendered
  // from their own lines and what they read elsewhere, not from the whole text. A windowed body is
  // never rendered whole: what cannot be patched keeps its blocks, their lines moved with the text,
  // until the server's render of the saved text comes in (`__mdWindowed.refresh()`).
  window.__mdShowLines = function (lines) {
    var next = lines.slice();
    var run = queue.then(function () {
      var known = Array.isArray(source) ? source : source === null ? null : source.split('\n');
      var change = known && changedLineList(known, next);
      if (known && !change) return true;
      var render = function (start, end) { return renderLines(next, start, end); };
      var shown = change ? patchBlocks(change, render).catch(function () { return false; }) : Promise.resolve(false);
      return shown.then(function (patched) {
        if (patched || !window.__mdWindowed) return patched || renderWhole(next.join('\n'));
        if (change) moveLinesAfter(change.oldLast, change.newCount - change.oldCount);
        return !!change;
      }).then(function (done) {
        source = done ? next : null;
        return done;
      });
    });
    queue = run.catch(function () { source = null; });
    return run;
  };

  // ---- task boxes ----
  function editing() {
    return typeof window.__mdEditingActive === 'function' && !!window.__mdEditingActive();
  }

  function enableTaskBoxes(event) {
    window.__mdUi.updated(event, 'input.task-list-item-checkbox[disabled]').forEach(function (box) {
      box.removeAttribute('disabled');
    });
  }

  // The rendered list that holds the box: its first source line and its boxes in source order.
  function taskList(box) {
    var block = box.closest('ul[data-md-line], ol[data-md-line]') || box.closest('[data-md-line]');
    if (!block) return null;
    var boxes = Array.prototype.slice.call(block.querySelectorAll('input.task-list-item-checkbox'));
    return { line: lineOf(block), index: boxes.indexOf(box), count: boxes.length };
  }

  // The box flips at once; the file follows, and a refusal flips it back.
  function toggleTask(box) {
    var list = taskList(box);
    var flipBack = function (message) {
      box.checked = !box.checked;
      if (window.__mdToast && window.__t) {
        var shown = message && window.__mdUi ? window.__mdUi.errorText(message) : message;
        window.__mdToast(window.__t('common.saveFailed', { msg: shown || window.__t('common.unknownError') }), 'error');
      }
    };
    if (!list || !(list.line > 0) || list.index < 0) { flipBack(); return; }
    fetch('/_todo/toggle', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ line: list.line, index: list.index, count: list.count })
    }).then(function (response) {
      if (response.ok) return;
      return response.json().then(function (answer) { flipBack(answer && answer.error); }, function () { flipBack(); });
    }, function () { flipBack(window.__t && window.__t('common.networkError')); });
  }

  if (grouping) groupBlocks(body);

  if (!window.__mdExportStatic && window === window.top) {
    body.addEventListener('click', function (event) {
      var box = event.target;
      if (!box.matches || !box.matches('input.task-list-item-checkbox') || editing()) return;
      toggleTask(box);
    });
    window.addEventListener('md-content-updated', enableTaskBoxes);
    // A large page is started afresh on a change (see the live-reload script): it reads no text.
    var start = function () { enableTaskBoxes(); if (!window.__mdBodyComplete) primeSource(); };
    if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
    else start();
  }
})();
