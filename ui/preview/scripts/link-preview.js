// A card for the link under the pointer, after a short rest on it: web pages show their host and
// address at once and their title and description when the server finds them; documents, wiki pages
// and other local files show name, folder and an excerpt, a thumbnail or the size.
(function () {
  'use strict';
  if (window.__mdExportStatic) return;
  var t = function (key, values) { return window.__t ? window.__t(key, values) : key; };
  var HOVER_MS = 450;
  var SCHEME = /^[A-Za-z][A-Za-z0-9+.-]*:/;

  var card = null;
  var timer = 0;
  var shownFor = null;
  var answers = {};  // the page's own cache: one request per address and page

  function el(tag, className, text) {
    var node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined && text !== null) node.textContent = text;
    return node;
  }

  function ask(url) {
    if (!answers[url]) {
      answers[url] = fetch(url, { cache: 'no-store' }).then(function (response) {
        return response.json().then(function (body) { return { status: response.status, body: body }; });
      }).catch(function () { return { status: 0, body: {} }; });
    }
    return answers[url];
  }

  function decoded(text) {
    try { return decodeURIComponent(text); } catch (e) { return text; }
  }

  // What a link element points at, or null for links the card has nothing to say about.
  function targetOf(node) {
    var wiki = node.closest('x-wikilink');
    if (wiki) {
      var page = (wiki.getAttribute('data-target') || wiki.textContent).split('#')[0].trim();
      if (!page) return null;
      return { kind: 'wiki', href: /\.[A-Za-z0-9]+$/.test(page) ? page : page + '.md', anchor: wiki };
    }
    // A hovered link inside the program keeps its address aside (link-address.js).
    var link = node.closest('a[href], a[data-md-href]');
    if (!link) return null;
    var href = link.getAttribute('href') || link.getAttribute('data-md-href');
    if (!href || href.charAt(0) === '#') return null;
    if (/^https?:/i.test(href)) return { kind: 'web', href: link.href, anchor: link };
    if (SCHEME.test(href) && !/^file:/i.test(href)) return null;
    return { kind: 'file', href: decoded(href.replace(/^file:\/\/\/?/i, '')), anchor: link };
  }

  function hide() {
    clearTimeout(timer);
    shownFor = null;
    if (card) card.remove();
    card = null;
  }

  function place(anchor) {
    var box = anchor.getBoundingClientRect();
    var width = Math.min(360, window.innerWidth - 16);
    card.style.width = width + 'px';
    card.style.left = Math.max(8, Math.min(box.left, window.innerWidth - width - 8)) + 'px';
    var below = box.bottom + 6;
    var height = card.offsetHeight;
    card.style.top = (below + height > window.innerHeight && box.top - height - 6 > 0 ? box.top - height - 6 : below) + 'px';
  }

  function open(target, fill) {
    hide();
    shownFor = target.anchor;
    card = el('div');
    card.id = '__md_hover_card';
    card.setAttribute('role', 'tooltip');
    card.setAttribute('data-kind', target.kind);
    fill(card);
    document.body.appendChild(card);
    place(target.anchor);
  }

  // Fills the card in when the answer arrives, unless the pointer has moved on.
  function update(target, fill) {
    if (shownFor !== target.anchor || !card) return;
    fill(card);
    place(target.anchor);
  }

  function line(parent, className, text) {
    var node = el('div', className, text);
    parent.appendChild(node);
    return node;
  }

  function size(bytes) {
    if (bytes < 1024) return bytes + ' B';
    if (bytes < 1048576) return (bytes / 1024).toFixed(1) + ' KB';
    return (bytes / 1048576).toFixed(1) + ' MB';
  }

  function showWeb(target) {
    var address = target.href;
    var host = '';
    try { host = new URL(address).host; } catch (e) { host = address; }
    open(target, function (node) {
      line(node, '__md_hc_kind', t('hoverPreview.kindWeb'));
      line(node, '__md_hc_title', host);
      line(node, '__md_hc_path', address);
    });
    ask('/_linkpreview/web?url=' + encodeURIComponent(address)).then(function (answer) {
      var body = answer.body || {};
      if (body.error || (!body.title && !body.desc)) return;
      update(target, function (node) {
        node.querySelector('.__md_hc_title').textContent = body.title || host;
        if (body.desc) line(node, '__md_hc_excerpt', body.desc);
      });
    });
  }

  var KINDS = { md: 'hoverPreview.kindMd', text: 'hoverPreview.kindFile', image: 'hoverPreview.kindImage', file: 'hoverPreview.kindFile' };

  function showFile(target) {
    open(target, function (node) { line(node, '__md_hc_kind', t('hoverPreview.reading')); });
    ask('/_linkpreview/file?href=' + encodeURIComponent(target.href)).then(function (answer) {
      var body = answer.body || {};
      update(target, function (node) {
        node.textContent = '';
        if (answer.status !== 200 || !body.kind) {
          node.setAttribute('data-kind', 'missing');
          line(node, '__md_hc_title', target.href);
          line(node, '__md_hc_missing', t(target.kind === 'wiki' ? 'hoverPreview.willCreate' : 'hoverPreview.notFound'));
          return;
        }
        node.setAttribute('data-kind', body.kind);
        line(node, '__md_hc_kind', t(KINDS[body.kind] || 'hoverPreview.kindFile'));
        line(node, '__md_hc_title', body.name);
        line(node, '__md_hc_path', body.dir);
        if (body.kind === 'image') {
          var image = el('img', '__md_hc_thumb');
          image.alt = body.name;
          image.src = '/_img?src=' + encodeURIComponent(body.path);
          image.addEventListener('load', function () { if (card === node) place(target.anchor); });
          node.appendChild(image);
        } else if (body.excerpt) {
          line(node, '__md_hc_excerpt', body.excerpt);
        } else if (body.kind === 'file') {
          line(node, '__md_hc_size', size(body.size || 0));
        }
      });
    });
  }

  document.addEventListener('mouseover', function (event) {
    if (!(event.target instanceof Element) || event.target.closest('[id^="__md_"]')) return;
    if (window.__mdEditingActive && window.__mdEditingActive()) return;
    // Read on every hover: the settings panel may turn previews off while the page is open.
    if ((window.__mdUiSettings || {}).link_preview_enabled === false) return;
    var target = targetOf(event.target);
    if (!target || target.anchor === shownFor) return;
    clearTimeout(timer);
    timer = setTimeout(function () { (target.kind === 'web' ? showWeb : showFile)(target); }, HOVER_MS);
  });

  document.addEventListener('mouseout', function (event) {
    var target = event.target instanceof Element && targetOf(event.target);
    if (!target) return;
    if (event.relatedTarget instanceof Node && target.anchor.contains(event.relatedTarget)) return;
    hide();
  });

  window.addEventListener('scroll', hide, { passive: true });
  document.addEventListener('mousedown', hide, true);
  document.addEventListener('keydown', function (event) { if (event.key === 'Escape') hide(); });
})();
