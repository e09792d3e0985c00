// In-place refresh of the reading view. A change of the file re-renders only the blocks whose source
// lines changed (line diff over the document text); whatever cannot be patched safely swaps the whole
// document body, keeping the page chrome, scripts and styles. Resolves false when the page must reload.
// Task boxes of the reading view flip the box in the file itself.
(function () {
  'use strict';
  var body = document.body;
  var source = null;  // the document text the page shows, once the first refresh has read it

  function isChrome(node) {
    if (node.nodeType !== 1) return false;
    if (node.id && node.id.indexOf('__md_') === 0) return true;
    return node.tagName === 'SCRIPT' && !!node.nonce;  // our own scripts carry the page nonce
  }

  function contentEnd() { return document.getElementById('__md_live_reload'); }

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
    old.forEach(function (node) { node.parentNode.removeChild(node); });
    body.insertBefore(fragment, anchor || null);
    announce('document');
    return true;
  };

  function json(response) {
    if (!response.ok) throw new Error('HTTP ' + response.status);
    return response.json();
  }

  // The tab's rendered document from the server, else the page's own address.
  function freshDocumentHtml() {
    var stamp = 't=' + Date.now();
    return fetch('/_preview/html?' + stamp, { cache: 'no-store' }).then(json).then(function (answer) {
      if (typeof answer.html !== 'string') throw new Error('no html');
      return answer.html;
    }).catch(function () {
      var own = location.pathname + location.search + (location.search ? '&' : '?') + stamp;
      return fetch(own, { cache: 'no-store' }).then(function (response) {
        if (!response.ok) throw new Error('HTTP ' + response.status);
        return response.text();
      });
    });
  }

  window.__mdSwapFromServer = function () {
    if (window.__mdExportStatic) return Promise.resolve(false);
    return freshDocumentHtml().then(window.__mdSwapDocumentHtml).catch(function () { return false; });
  };

  // ---- block patching by line diff ----
  // Lines as the page counts them: a final line break ends the last line rather than starting one.
  function countLines(text, from, to) {
    var n = 0;
    for (var i = text.indexOf('\n', from); i !== -1 && i < to; i = text.indexOf('\n', i + 1)) n++;
    return to > from && text.charCodeAt(to - 1) !== 10 ? n + 1 : n;
  }

  // The changed lines of two texts, found on the texts themselves (no copy of every line, which a
  // keystroke in a long document cannot afford): 1-based first changed line, the last changed line of
  // the old and of the new text, both texts' line counts, and the changed lines' text on each side.
  function changedLines(oldText, newText) {
    var limit = Math.min(oldText.length, newText.length);
    var p = 0;
    while (p < limit && oldText.charCodeAt(p) === newText.charCodeAt(p)) p++;
    var head = oldText.lastIndexOf('\n', p - 1) + 1;  // the start of the line the first difference is in
    var q = 0;
    while (q < oldText.length - head && q < newText.length - head &&
           oldText.charCodeAt(oldText.length - 1 - q) === newText.charCodeAt(newText.length - 1 - q)) q++;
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
    return body.querySelectorAll(':scope > [data-md-line], :scope > .md-chunk > [data-md-line]');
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

  // Patches the blocks between the unchanged head and tail of the text; false when it cannot.
  function patchBlocks(oldText, newText) {
    var change = changedLines(oldText, newText);
    if (change.first > change.oldCount && change.first > change.newCount) return Promise.resolve(true);
    if (farReaching(change.oldChanged) || farReaching(change.newChanged)) return Promise.resolve(false);
    var blocks = topBlocks();
    var at = -1;
    for (var i = 0; i < blocks.length && lineOf(blocks[i]) <= change.first; i++) at = i;
    if (at < 0) return Promise.resolve(false);
    // One block of context: a changed line may join the block before it, unless that is a heading.
    var from = at > 0 && !HEADING.test(blocks[at - 1].tagName) ? at - 1 : at;
    var until = at + 1;
    while (until < blocks.length && lineOf(blocks[until]) <= change.oldLast) until++;
    var parent = blocks[from].parentNode;
    for (var k = from; k < until; k++) if (blocks[k].parentNode !== parent) return Promise.resolve(false);
    var delta = change.newCount - change.oldCount;
    var startLine = lineOf(blocks[from]);
    var nextOld = until < blocks.length ? lineOf(blocks[until]) : change.oldCount + 1;
    var endLine = nextOld - 1 + delta;
    if (endLine < startLine) return Promise.resolve(false);
    return renderRange(newText, startLine, endLine).then(function (html) {
      var fresh = parseBody(html);
      var notes = fresh.querySelector(':scope > .md-footnotes');
      if (notes) notes.parentNode.removeChild(notes);
      var rendered = Array.prototype.filter.call(fresh.children, function (el) { return el.hasAttribute('data-md-line'); });
      if (!rendered.length || lineOf(rendered[0]) !== startLine ||
          lineOf(rendered[rendered.length - 1]) > endLine) return false;
      var stop = until < blocks.length ? blocks[until] : null;
      var node = blocks[from];
      var removed = [];
      while (node && node !== stop && !isChrome(node) && !(node.classList && node.classList.contains('md-footnotes'))) {
        var next = node.nextSibling;
        parent.removeChild(node);
        if (node.nodeType === 1) removed.push(node);
        node = next;
      }
      var anchor = stop || node;
      var inserted = [];
      while (fresh.firstChild) {
        var added = parent.insertBefore(document.adoptNode(fresh.firstChild), anchor);
        if (added.nodeType === 1) inserted.push(added);
      }
      if (delta) {
        Array.prototype.slice.call(blocks, until).forEach(function (block) {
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

  function readSource() {
    return fetch('/_edit/content', { cache: 'no-store' }).then(json).then(function (answer) {
      if (typeof answer.content !== 'string') throw new Error(answer.error || 'no content');
      return answer.content;
    });
  }

  // The reaction to a changed file. The first refresh swaps the whole body; later ones patch blocks.
  // Refreshes run one after another, so none patches blocks that another is replacing.
  var queue = Promise.resolve();
  window.__mdNormalExternalRefresh = function () {
    if (window.__mdExportStatic) return Promise.resolve(false);
    var run = queue.then(refreshOnce);
    queue = run.catch(function () {});
    return run;
  };

  // The text the page was rendered from, read once the page is up, so that the first change of the
  // file already patches only its own blocks.
  function primeSource() {
    queue = queue.then(function () {
      if (source !== null) return;
      return readSource().then(function (text) { if (source === null) source = text; }, function () {});
    });
  }

  function refreshOnce() {
    return readSource().then(function (text) {
      var known = source;
      source = text;
      if (known === null || known === text) return known === text ? true : window.__mdSwapFromServer();
      return patchBlocks(known, text).catch(function () { return false; }).then(function (patched) {
        return patched || window.__mdSwapFromServer();
      });
    }, function () {
      source = null;
      return window.__mdSwapFromServer();
    });
  }

  // For the editing modes: the text the page now shows (after a save of their own).
  window.__mdSetShownSource = function (text) { source = typeof text === 'string' ? text : null; };
  // The text the page shows, when it has been read (the rich-text copy takes whole blocks from it).
  window.__mdShownSource = function () { return source; };

  // ---- the document's top-level blocks, for the scripts that map the page to source lines ----
  function isTopBlock(el) {
    if (el.nodeType !== 1 || !el.hasAttribute('data-md-line') || isChrome(el)) return false;
    var parent = el.parentNode;
    return parent === body || (parent.classList.contains('md-chunk') && parent.parentNode === body);
  }

  function firstTopBlock(from) {
    for (var el = from; el; el = el.nextElementSibling) if (isTopBlock(el)) return el;
    return null;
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
    // The block after this one, across chunk borders.
    next: function (el) {
      var next = firstTopBlock(el.nextElementSibling);
      if (next || el.parentNode === body) return next;
      for (var chunk = el.parentNode.nextElementSibling; chunk && !next; chunk = chunk.nextElementSibling) next = firstTopBlock(chunk.firstElementChild);
      return next;
    },
    // The block of a source line: the last one that starts at or before it.
    at: function (line) {
      var exact = body.querySelector('[data-md-line="' + line + '"]');
      if (exact && isTopBlock(exact)) return exact;
      var best = null;
      var all = topBlocks();
      for (var i = 0; i < all.length && lineOf(all[i]) <= line; i++) best = all[i];
      return best;
    },
    // Source lines start to end (1-based, inclusive) of the block: up to the next block, without the
    // blank lines before it.
    range: function (el, lines) {
      var start = lineOf(el);
      var next = window.__mdBlocks.next(el);
      var last = lines.length - (lines[lines.length - 1] === '' ? 1 : 0);
      var end = next ? Math.min(lineOf(next) - 1, last) : last;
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
      var known = source;
      if (known === text) return true;
      var shown = known === null ? renderWhole(text) : patchBlocks(known, text).catch(function () { return false; })
        .then(function (patched) { return patched || renderWhole(text); });
      return shown.then(function (done) {
        source = done ? text : null;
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
        window.__mdToast(window.__t('common.saveFailed', { msg: message || window.__t('common.unknownError') }), 'error');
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

  if (!window.__mdExportStatic && window === window.top) {
    body.addEventListener('click', function (event) {
      var box = event.target;
      if (!box.matches || !box.matches('input.task-list-item-checkbox') || editing()) return;
      toggleTask(box);
    });
    window.addEventListener('md-content-updated', enableTaskBoxes);
    var start = function () { enableTaskBoxes(); primeSource(); };
    if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
    else start();
  }
})();
