// Keeps the browser from showing the program's own addresses. Hovering a link makes the browser show
// where it leads at the foot of the window; for a link inside the program (another document, a
// heading, an outline entry) that is the local server's address, which is no reader's business.
// While the pointer is over such a link its address is kept aside in data-md-href; whatever happens
// to the link meanwhile (a click, a copy, a drag) finds it back in place for the time it takes.
(function () {
  'use strict';
  if (!window.ipc || window.__mdExportStatic) return;  // a plain browser shows what it likes
  var KEPT = 'data-md-href';
  var origin = location.origin + '/';
  var hovered = null;

  function linkOf(node) {
    var link = node instanceof Element ? node.closest('a[href], a[' + KEPT + ']') : null;
    if (!link) return null;
    if (link.hasAttribute(KEPT)) return link;
    return link.href.indexOf(origin) === 0 ? link : null;
  }

  function keepAside(link) {
    if (link.hasAttribute(KEPT) || !link.hasAttribute('href')) return;
    link.setAttribute(KEPT, link.getAttribute('href'));
    link.removeAttribute('href');
  }

  function putBack(link) {
    if (!link || !link.hasAttribute(KEPT)) return;
    link.setAttribute('href', link.getAttribute(KEPT));
    link.removeAttribute(KEPT);
  }

  document.addEventListener('mouseover', function (event) {
    var link = linkOf(event.target);
    if (link === hovered) return;
    putBack(hovered);
    hovered = link;
    // The editors read and write the document's own markup: they see it as it is.
    if (link && !(window.__mdEditingActive && window.__mdEditingActive())) keepAside(link);
  }, true);

  document.addEventListener('mouseout', function (event) {
    if (!hovered || (event.relatedTarget instanceof Node && hovered.contains(event.relatedTarget))) return;
    putBack(hovered);
    hovered = null;
  }, true);

  // Listened for on the window's capture phase, ahead of every handler of the page; the address goes
  // aside again once the event and its default action are over.
  ['click', 'auxclick', 'dblclick', 'contextmenu', 'copy', 'dragstart'].forEach(function (type) {
    window.addEventListener(type, function () {
      var link = hovered;
      if (!link || !link.hasAttribute(KEPT)) return;
      putBack(link);
      setTimeout(function () { if (hovered === link && link.isConnected) keepAside(link); }, 0);
    }, true);
  });
})();
