// The later part of a large document's body. The page carries the start of the body, so that its
// first screen shows at once, and this script where the rest belongs: it asks for the rest by the
// generation of the text the page came from, as one stream of small units of whole elements, and
// puts it in where the script stands, a few units a turn, so that the page answers its user between
// the turns. Each turn announces what it added ("md-content-updated" with `appended`);
// window.__mdBodyComplete resolves once the body is whole (true) or given up (false).
(function () {
  'use strict';
  var anchor = document.currentScript;
  var generation = window.__mdLaterBody;
  if (!anchor || typeof generation !== 'number') return;

  // Time a turn takes, putting units in and the listeners' work on them together; a unit once begun
  // is always put in whole.
  var TURN_MS = 8;
  var P = 112;  // "p": the unit starts the next piece of the body
  var U = 117;  // "u": the unit goes on in the piece being filled
  var NEWLINE = 10;
  var HEADER_MOST = 16;

  // The pieces stand in groups of this many. A piece put in before the rest of the page costs the
  // browser's restyle time in proportion to the pieces beside it in its parent: with a thousand
  // pieces in the body, the frames of a 30 MB body's taking in grew past 100 ms.
  var GROUP_PIECES = 64;

  var piece = null;  // the piece being filled
  var group = null;  // the group it stands in

  var blocks = [];  // the stream's bytes not yet read: the first block from `at` on, then the others
  var at = 0;
  var unread = 0;
  var decoder = new TextDecoder();
  var streamEnded = false;
  var finished = false;
  var turnQueued = false;
  var settle;
  window.__mdBodyComplete = new Promise(function (resolve) { settle = resolve; });

  function finish(whole) {
    if (finished) return;
    finished = true;
    blocks = [];
    if (anchor.parentNode) anchor.parentNode.removeChild(anchor);
    settle(whole);
  }

  function byteAt(offset) {
    offset += at;
    for (var i = 0; i < blocks.length; i++) {
      if (offset < blocks[i].length) return blocks[i][offset];
      offset -= blocks[i].length;
    }
    return -1;
  }

  // The next `count` bytes: a view where they lie in one block (as they mostly do), else a copy.
  function take(count) {
    if (!count) return new Uint8Array(0);
    var first = blocks[0];
    var whole = at + count <= first.length ? first.subarray(at, at + count) : null;
    var bytes = whole || new Uint8Array(count);
    for (var filled = 0; filled < count;) {
      var block = blocks[0];
      var part = Math.min(count - filled, block.length - at);
      if (!whole) bytes.set(block.subarray(at, at + part), filled);
      filled += part;
      at += part;
      if (at === block.length) {
        blocks.shift();
        at = 0;
      }
    }
    unread -= count;
    return bytes;
  }

  // The next unit whole: its header line, "p" or "u" and its length in bytes, then its bytes. Null
  // while it is still arriving; throws on bytes that are no such record.
  function nextUnit() {
    var newline = -1;
    for (var i = 0; i <= HEADER_MOST && i < unread && newline === -1; i++) if (byteAt(i) === NEWLINE) newline = i;
    if (newline === -1) {
      if (unread > HEADER_MOST) throw new Error('not a stream of units');
      return null;
    }
    var kind = byteAt(0);
    var length = 0;
    for (var digit = 1; digit < newline; digit++) {
      var value = byteAt(digit) - 48;
      if (value < 0 || value > 9) throw new Error('not a stream of units');
      length = length * 10 + value;
    }
    if ((kind !== P && kind !== U) || newline === 1) throw new Error('not a stream of units');
    if (unread < newline + 1 + length) return null;
    take(newline + 1);
    return { starts: kind === P, bytes: take(length) };
  }

  // Turns of the event loop through a message: unlike a timer's, they are not slowed down while the
  // page is hidden, where a tab loading in the background spends most of its load.
  var turns = new MessageChannel();
  turns.port1.onmessage = takeTurn;
  function queueTurn() {
    if (turnQueued || finished || document.readyState === 'loading') return;
    if (!unread && !streamEnded) return;
    turnQueued = true;
    turns.port2.postMessage(null);
  }
  document.addEventListener('DOMContentLoaded', queueTurn);

  // Each element is announced once: the blocks of a piece begun in this turn come with the piece.
  var begunThisTurn = null;
  function putIn(unit, added) {
    var html = decoder.decode(unit.bytes);
    if (unit.starts || !piece) {
      if (!group || group.childElementCount === GROUP_PIECES) {
        group = document.createElement('div');
        group.className = 'md-later-group';
        group.setAttribute('data-md-later', '');
        anchor.parentNode.insertBefore(group, anchor);
      }
      piece = document.createElement('div');
      piece.className = 'md-chunk';
      // Known as later by the tab switch's watch for a still page, as its group is: what goes on in
      // here lies below the first screen and never holds a switch back.
      piece.setAttribute('data-md-later', '');
      group.appendChild(piece);
      piece.insertAdjacentHTML('beforeend', html);
      added.push(piece);
      begunThisTurn = piece;
      return;
    }
    var last = piece.lastChild;
    piece.insertAdjacentHTML('beforeend', html);
    if (piece === begunThisTurn) return;
    for (var node = last ? last.nextSibling : piece.firstChild; node; node = node.nextSibling) {
      if (node.nodeType === 1) added.push(node);
    }
  }

  // The listeners' time for each millisecond of putting in, as the last turn that put anything in
  // found it: the time for putting in is cut to leave them their share of the turn.
  var listenersShare = 0;

  function takeTurn() {
    turnQueued = false;
    if (finished || !anchor.parentNode) return;
    var start = performance.now();
    var putting = TURN_MS / (1 + listenersShare);
    var added = [];
    var unit = null;
    begunThisTurn = null;
    try {
      // A whole unit waiting is put in, however short the time left: a turn that put nothing would
      // wait for bytes that have all come.
      while ((unit = nextUnit())) {
        putIn(unit, added);
        if (performance.now() - start >= putting) break;
      }
    } catch (error) {
      giveUp();
      return;
    }
    if (added.length) {
      var put = performance.now();
      var event = new CustomEvent('md-content-updated', { detail: 'blocks' });
      event.blocks = added;
      event.appended = true;
      window.dispatchEvent(event);
      listenersShare = (performance.now() - put) / Math.max(put - start, 0.1);
    }
    if (streamEnded && !unread) finish(true);
    else if (streamEnded && !unit) giveUp();  // the stream ended inside a unit
    else if (unit) queueTurn();
  }

  function giveUp() {
    finish(false);
    if (window.__mdToast && window.__t) window.__mdToast(window.__t('common.networkError'), 'error');
  }

  var query = new URLSearchParams(location.search);
  query.set('later', String(generation));
  fetch(location.pathname + '?' + query.toString(), { cache: 'no-store' }).then(function (response) {
    // The tab holds another text now: the page starts afresh from it.
    if (response.status === 409) { finished = true; location.reload(); return; }
    if (!response.ok || !response.body) throw new Error('HTTP ' + response.status);
    var reader = response.body.getReader();
    function read() {
      return reader.read().then(function (step) {
        if (finished) return reader.cancel();
        if (step.done) {
          streamEnded = true;
        } else {
          blocks.push(step.value);
          unread += step.value.length;
        }
        queueTurn();
        return step.done ? undefined : read();
      });
    }
    return read();
  }).catch(giveUp);

  // A body replaced as a whole (another document shown in place) ends the taking in: that body is
  // whole.
  window.addEventListener('md-content-updated', function (event) {
    if (!event.blocks) finish(true);
  });
  window.addEventListener('pagehide', function () { finish(false); });
})();
