// Smooth scrolling for anchors, locating a source line for the shell, and following links: into the
// document, to other documents (the tab switches), to other local files and to the web.
(function () {
  'use strict';
  var root = document.documentElement;
  var PENDING_FRAGMENT = 'quelto-pending-fragment';
  var reduceMotion = window.matchMedia && window.matchMedia('(prefers-reduced-motion: reduce)').matches;

  function post(message) { if (window.ipc) window.ipc.postMessage(message); }

  // Another document takes the page's place through the editing modes' door, which saves first.
  function switchTo(path) {
    var ui = window.__mdUi;
    var go = function () { post('switch:' + path); };
    if (ui && ui.leave) ui.leave(go);
    else go();
  }

  function titlebarHeight() {
    var bar = document.getElementById('__md_titlebar');
    return bar ? bar.getBoundingClientRect().height : 0;
  }

  // Eases the window to a vertical offset; a new scroll request takes over the running one.
  var animation = 0;
  function scrollToY(y, instant) {
    var max = Math.max(0, root.scrollHeight - window.innerHeight);
    var target = Math.max(0, Math.min(max, y));
    cancelAnimationFrame(animation);
    var from = window.scrollY;
    var distance = target - from;
    if (instant || reduceMotion || Math.abs(distance) < 2) { window.scrollTo(0, target); return; }
    var duration = Math.min(600, 180 + Math.sqrt(Math.abs(distance)) * 6);
    var started = performance.now();
    function step(now) {
      var k = Math.min(1, (now - started) / duration);
      var eased = 1 - Math.pow(1 - k, 3);
      window.scrollTo(0, from + distance * eased);
      if (k < 1) animation = requestAnimationFrame(step);
    }
    animation = requestAnimationFrame(step);
  }
  // The reader's own wheel or touch ends the easing: its later frames would take the page back from
  // where the reader took it.
  ['wheel', 'touchstart'].forEach(function (type) {
    window.addEventListener(type, function () { cancelAnimationFrame(animation); }, { capture: true, passive: true });
  });

  function scrollToElement(el, instant) {
    var top = el.getBoundingClientRect().top + window.scrollY - titlebarHeight() - 16;
    scrollToY(top, instant);
  }
  window.__mdScrollToElement = scrollToElement;

  function flash(el) {
    el.classList.remove('__md_located');
    void el.offsetWidth;  // restarts the animation
    el.classList.add('__md_located');
    setTimeout(function () { el.classList.remove('__md_located'); }, 1700);
  }

  // The block of the greatest source line not above `line` in `within` (the document when not given);
  // null when every block there stands below it. Shared with the windowed body, which brings a unit in
  // and then finds the line's block in it.
  window.__mdBlockForLine = function (line, within) {
    var best = null;
    var bestLine = -1;
    var blocks = (within || document).querySelectorAll('[data-md-line]');
    for (var i = 0; i < blocks.length; i++) {
      var at = parseInt(blocks[i].getAttribute('data-md-line'), 10);
      if (at <= line && at > bestLine) { best = blocks[i]; bestLine = at; }
    }
    return best;
  };

  // The line's block, else the document's first: a line above every block locates the start.
  function blockForLine(line) {
    return window.__mdBlockForLine(line) || document.querySelector('[data-md-line]');
  }

  // A windowed body brings the line's block into the page first.
  function withBlockForLine(line, then) {
    var windowed = window.__mdWindowed;
    if (!windowed) { then(blockForLine(line)); return; }
    windowed.reveal(line).then(function (el) { then(el || blockForLine(line)); });
  }

  window.__mdLocateLine = function (line) {
    if (window.__mdWindowed) {
      withBlockForLine(Number(line) || 1, function (el) {
        if (!el) return;
        scrollToElement(el, true);
        flash(el);
      });
      return true;
    }
    var el = blockForLine(Number(line) || 1);
    if (!el) return false;
    scrollToElement(el, false);
    flash(el);
    return true;
  };

  // Right after load the layout is still settling (images, fonts): place the block, then again once
  // the page has loaded, without animation.
  window.__mdColdLocate = function (line) {
    if (window.__mdWindowed) {
      withBlockForLine(Number(line) || 1, function (el) { if (el) scrollToElement(el, true); });
      return;
    }
    var place = function () {
      var el = blockForLine(Number(line) || 1);
      if (el) scrollToElement(el, true);
      return el;
    };
    var el = place();
    if (el) flash(el);
    if (document.readyState !== 'complete') window.addEventListener('load', function () { place(); }, { once: true });
    else requestAnimationFrame(function () { place(); });
    // The line may lie in the later part of a large page, still coming in.
    if (window.__mdBodyComplete) window.__mdBodyComplete.then(function () { place(); });
  };

  // A malformed escape is taken as typed rather than breaking the click.
  function decoded(text) {
    try { return decodeURIComponent(text); } catch (e) { return text; }
  }

  // ---- heading anchors, named as the readers' usual hosts name them ----
  // Lower case; every character but letters, marks, digits, connector punctuation, blanks and
  // hyphens dropped; each blank a hyphen. Text in any script is kept as it is.
  function slugOf(text) {
    return String(text).toLowerCase().replace(/[^\p{L}\p{M}\p{N}\p{Pc} -]/gu, '').replace(/ /g, '-');
  }

  // The heading's own text: the marks the page adds to it (fold arrows, numbers) are chrome.
  function headingText(heading) {
    var text = '';
    (function walk(node) {
      for (var child = node.firstChild; child; child = child.nextSibling) {
        if (child.nodeType === 3) text += child.nodeValue;
        else if (child.nodeType === 1 && !/^__md_/.test(child.id) && !/(^|\s)__md_/.test(child.className || '')) walk(child);
      }
    })(heading);
    return text.trim();
  }

  // Gives every heading of the document that has no id of its own the slug of its text; a slug
  // already taken gets "-1", "-2", ... in document order, the ids of their own taken first. Blocks
  // added after the last heading named (the later part of a large page) are named on from there;
  // should they bring an id of their own that an earlier heading was given as its slug, the named
  // ones are named again from their kept texts, so the names are always those of one pass over the
  // whole document. Then the update's event says so (`headingsRenamed`) to the listeners after this
  // one. True when earlier headings were named again. Blocks patched in take their headings' places
  // in the list and all are named again from their kept texts, without a query of the whole page.
  var HEADINGS = 'h1, h2, h3, h4, h5, h6';
  // Maps, not plain objects: an object of a hundred thousand names grows its table in one step of
  // 20-70 ms, a Map in one of a few milliseconds up to some 130,000.
  var taken = new Map();  // every name in use (ids of their own, slugs given): its repeats
  var given = new Set();  // the slugs given
  var headings = [];      // { heading, own, base, slug } of each heading in document order: its own id,
                          // else the slug of its text ("" for none) and the name last given
  function documentHeadings(found) {
    return Array.prototype.filter.call(found, function (heading) { return !heading.closest('[id^="__md_"]'); });
  }
  function entryOf(heading) {
    var own = heading.id && !heading.hasAttribute('data-md-slug') ? heading.id : '';
    return { heading: heading, own: own, base: own ? '' : slugOf(headingText(heading)) };
  }

  function giveSlug(entry) {
    var slug = entry.base;
    while (taken.has(slug)) {
      var repeats = taken.get(entry.base) + 1;
      taken.set(entry.base, repeats);
      slug = entry.base + '-' + repeats;
    }
    taken.set(slug, 0);
    given.add(slug);
    // Unchanged names are not written again, nor read: every write restyles, and a patch names them
    // all again.
    if (entry.slug === slug) return;
    entry.slug = slug;
    if (entry.heading.id !== slug) entry.heading.id = slug;
    if (!entry.heading.hasAttribute('data-md-slug')) entry.heading.setAttribute('data-md-slug', '');
  }

  function takeOwn(entry) { if (entry.own) taken.set(entry.own, 0); }
  function giveNamed(entry) { if (entry.base) giveSlug(entry); }

  function nameAll() {
    taken = new Map();
    given = new Set();
    headings.forEach(takeOwn);
    headings.forEach(giveNamed);
  }

  function nameHeadings() {
    headings = documentHeadings(document.querySelectorAll(HEADINGS)).map(entryOf);
    nameAll();
  }

  function nameMore(found) {
    var added = found.map(entryOf);
    headings = headings.concat(added);
    if (added.some(function (entry) { return entry.own && given.has(entry.own); })) {
      nameAll();
      return true;  // the clash was with a slug given before
    }
    added.forEach(takeOwn);
    added.forEach(giveNamed);
    return false;
  }

  // The index in `headings` before which a heading not in it stands.
  function placeOf(heading) {
    var low = 0;
    var high = headings.length;
    while (low < high) {
      var middle = (low + high) >> 1;
      if (headings[middle].heading.compareDocumentPosition(heading) & Node.DOCUMENT_POSITION_FOLLOWING) low = middle + 1;
      else high = middle;
    }
    return low;
  }

  function namePatched(found) {
    headings = headings.filter(function (entry) { return entry.heading.isConnected; });
    found.forEach(function (heading) { headings.splice(placeOf(heading), 0, entryOf(heading)); });
    nameAll();
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', nameHeadings);
  else nameHeadings();
  // The headings of a windowed body are named from the server's list of them all, in one pass as for
  // a whole page, a few milliseconds a turn (a 50 MB document has some 150,000); a unit's headings
  // take their names when it comes in, or when the pass ends.
  var windowedNames = null;  // "line level" -> [names in order], once the pass is done
  var naming = null;         // the pass under way
  function nameSome(pass, until) {
    var list = pass.list;
    var first = window.__mdWindowed.firstLine();
    for (; pass.index < list.length && performance.now() < until; pass.index++) {
      var entry = list[pass.index];
      if (entry.line < first) continue;  // those of the first screen are named with the page's own
      var base = slugOf(entry.text);
      var name = base;
      while (pass.all.has(name)) {
        var repeats = pass.all.get(base) + 1;
        pass.all.set(base, repeats);
        name = base + '-' + repeats;
      }
      pass.all.set(name, 0);
      var key = entry.line + ' ' + entry.level;
      if (!pass.names.has(key)) pass.names.set(key, []);
      pass.names.get(key).push(name);
    }
    if (pass.index < list.length || naming !== pass) return;
    windowedNames = pass.names;
    naming = null;
    nameWindowed(documentHeadings(window.__mdWindowed.box.querySelectorAll(HEADINGS)));
  }
  // The names, at once when `now` (a link followed before the pass is done), else once the pass is.
  function namesOfWindowed(now) {
    var windowed = window.__mdWindowed;
    if (windowedNames || !windowed.headings().length) return windowedNames;
    if (!naming) {
      var all = new Map();
      headings.forEach(function (entry) { all.set(entry.own || entry.slug, 0); });
      var pass = naming = { list: windowed.headings(), index: 0, all: all, names: new Map() };
      (function turn() {
        if (naming !== pass) return;
        nameSome(pass, performance.now() + 8);
        if (naming === pass) setTimeout(turn, 0);
      })();
    }
    if (now && naming) nameSome(naming, Infinity);
    return windowedNames;
  }
  if (window.__mdWindowed) window.__mdBodyComplete.then(function () { namesOfWindowed(); });
  function windowedName(heading) {
    var names = namesOfWindowed() && windowedNames.get(heading.getAttribute('data-md-line') + ' ' + heading.tagName.charAt(1));
    return names ? names[0] : null;
  }
  function nameWindowed(found) {
    found.forEach(function (heading) {
      if (heading.id) return;
      var name = windowedName(heading);
      if (name) { heading.id = name; heading.setAttribute('data-md-slug', ''); }
    });
  }
  // The line of the windowed body's heading named `name`.
  function windowedLineOf(name) {
    if (!window.__mdWindowed || !namesOfWindowed(true)) return null;
    var found = null;
    windowedNames.forEach(function (names, key) {
      if (found === null && names.indexOf(name) >= 0) found = Number(key.split(' ')[0]);
    });
    return found;
  }

  window.addEventListener('md-content-updated', function (event) {
    var ui = window.__mdUi;
    if (event.windowed) {
      if (event.remapped) windowedNames = naming = null;  // the list of headings changed
      if (ui) nameWindowed(documentHeadings(ui.updated(event, HEADINGS)));
      return;
    }
    if (!ui) nameHeadings();
    else if (event.appended) event.headingsRenamed = nameMore(documentHeadings(ui.updated(event, HEADINGS)));
    else if (!event.blocks) nameHeadings();
    else if (ui.headingsUpdated(event)) namePatched(documentHeadings(ui.updated(event, HEADINGS)));
  });

  // The id as written, else the same text as a heading slug ("#Setup Guide" finds "setup-guide").
  function targetOfFragment(fragment) {
    var id = decoded(fragment);
    return document.getElementById(id) || document.getElementsByName(id)[0] || document.getElementById(slugOf(id)) || null;
  }

  // Lands on a section of a document just opened (a link to "guide.md#tables"): placed at once and
  // again as the layout settles; a section in the later part of a large page once that is in.
  // Answers whether the section was found.
  window.__mdLandOnFragment = function (fragment) {
    var place = function () {
      var el = targetOfFragment(fragment);
      if (el) scrollToElement(el, true);
      return !!el;
    };
    if (!place()) return window.__mdBodyComplete ? window.__mdBodyComplete.then(place) : Promise.resolve(false);
    if (document.readyState !== 'complete') window.addEventListener('load', function () { place(); }, { once: true });
    if (window.__mdBodyComplete) window.__mdBodyComplete.then(place);
    return Promise.resolve(true);
  };

  // The section a link asked for waits for the document's page, in this tab or in the one that
  // opens it (a locked tab opens another).
  function rememberFragment(path, fragment) {
    try {
      localStorage.setItem(PENDING_FRAGMENT, JSON.stringify({ path: path, fragment: fragment, at: Date.now() }));
    } catch (e) { /* storage unavailable: the document opens at its reading position */ }
  }

  function json(response) { return response.json().then(function (body) { return { ok: response.ok, body: body }; }); }

  function toast(key, values) {
    if (typeof window.__mdToast === 'function') window.__mdToast(window.__t ? window.__t(key, values) : key, 'error');
  }

  function openDocument(href) {
    var hash = href.indexOf('#') >= 0 ? href.slice(href.indexOf('#') + 1) : '';
    return fetch('/_mdlink?href=' + encodeURIComponent(href), { cache: 'no-store' }).then(json).then(function (answer) {
      if (answer.ok && answer.body.path) {
        if (answer.body.is_current) {
          var el = hash && targetOfFragment(hash);
          if (el) scrollToElement(el);
        } else {
          if (hash) rememberFragment(answer.body.path, hash);
          switchTo(answer.body.path);
        }
        return true;
      }
      return false;
    });
  }

  function openFile(href) {
    return fetch('/_filelink?href=' + encodeURIComponent(href), { cache: 'no-store' }).then(json).then(function (answer) {
      if (answer.ok && answer.body.path) { post('external:' + answer.body.path); return true; }
      toast('toast.linkNotFound', { path: href });
      return false;
    });
  }

  // A wiki target names a page without its extension; the fragment stays at the end.
  function wikiHref(target) {
    var cut = target.indexOf('#') >= 0 ? target.indexOf('#') : target.length;
    var page = target.slice(0, cut);
    return (/\.[A-Za-z0-9]+$/.test(page) ? page : page + '.md') + target.slice(cut);
  }

  function openWikiLink(target) {
    return openDocument(wikiHref(target)).then(function (done) {
      if (done) return;
      return fetch('/_wikilink', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ target: target })
      }).then(json).then(function (answer) {
        if (answer.ok && answer.body.path) switchTo(answer.body.path);
        else toast('toast.wikiCreateFailed', { msg: (answer.body && answer.body.error) || '' });
      });
    });
  }

  var SCHEME = /^[A-Za-z][A-Za-z0-9+.-]*:/;
  var MARKDOWN = /\.(md|markdown|mdown|mdwn)$/i;

  document.addEventListener('click', function (event) {
    if (event.defaultPrevented || event.button !== 0 || event.target.closest('[id^="__md_"]')) return;
    var wiki = event.target.closest('x-wikilink');
    if (wiki && !window.__mdExportStatic) {
      event.preventDefault();
      openWikiLink(wiki.getAttribute('data-target') || wiki.textContent);
      return;
    }
    var link = event.target.closest('a[href]');
    if (!link || (window.__mdEditingActive && window.__mdEditingActive())) return;
    var href = link.getAttribute('href');
    if (href.charAt(0) === '#') {
      var el = href.length > 1 && targetOfFragment(href.slice(1));
      var line = el || href.length < 2 ? null : windowedLineOf(decoded(href.slice(1))) || windowedLineOf(slugOf(decoded(href.slice(1))));
      if (line !== null) {
        event.preventDefault();
        withBlockForLine(line, function (block) { if (block) scrollToElement(block, true); });
        history.replaceState(history.state, '', href);
        return;
      }
      if (!el) return;
      event.preventDefault();
      scrollToElement(el);
      history.replaceState(history.state, '', href);
      return;
    }
    if (SCHEME.test(href) && !/^file:/i.test(href)) {
      if (!window.ipc) return;  // a plain browser follows the link itself
      event.preventDefault();
      if (/^(https?|mailto):/i.test(href)) post('external:' + href);
      return;
    }
    if (window.__mdExportStatic) return;
    event.preventDefault();
    var path = href.split('#')[0].split('?')[0];
    var local = decoded(path.replace(/^file:\/\/\/?/i, ''));
    (MARKDOWN.test(path) ? openDocument(local + (href.indexOf('#') >= 0 ? href.slice(href.indexOf('#')) : '')) : Promise.resolve(false))
      .then(function (done) { return done || openFile(local); })
      .catch(function () { toast('toast.linkNotFound', { path: href }); });
  });
})();
