// A loopback stand-in for the engine mirrors and the maker's site, serving the engines' real npm
// packages from ui/node_modules under the paths the public mirrors use: mirror A's /npm/ and /gh/,
// mirror C's /ajax/libs/ and the site's /static/ (where an exported page finds its engines too), with
// the types and the open access a public mirror gives them. A file is served only for the version the
// package holds. `paceMs` sends bodies in 64 KiB pieces that far apart, so a download shows its
// progress; `missing` paths answer 404 (a mirror that lacks a file); `trickle` paths send their head
// and then ten bytes a second (a mirror too slow to finish).
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const modules = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'ui', 'node_modules');

function version(pkg) {
  return JSON.parse(fs.readFileSync(path.join(modules, pkg, 'package.json'), 'utf8')).version;
}

// The package file a mirror path stands for, or null.
export function mirrorFile(urlPath) {
  let match = urlPath.match(/^\/npm\/((?:@[^/]+\/)?[^/@]+)@([^/]+)\/(.+)$/);
  if (match) return match[2] === version(match[1]) ? path.join(modules, match[1], match[3]) : null;
  match = urlPath.match(/^\/gh\/highlightjs\/cdn-release@([^/]+)\/build\/(.+)$/);
  if (match) return match[1] === version('@highlightjs/cdn-assets') ? path.join(modules, '@highlightjs/cdn-assets', match[2]) : null;
  const libraries = { KaTeX: ['katex', 'dist'], mermaid: ['mermaid', 'dist'], 'highlight.js': ['@highlightjs/cdn-assets', ''] };
  match = urlPath.match(/^\/ajax\/libs\/([^/]+)\/([^/]+)\/(.+)$/);
  if (match && libraries[match[1]]) {
    const [pkg, folder] = libraries[match[1]];
    return match[2] === version(pkg) ? path.join(modules, pkg, folder, match[3]) : null;
  }
  const site = {
    '/static/mermaid.min.js': 'mermaid/dist/mermaid.min.js',
    '/static/highlight.min.js': '@highlightjs/cdn-assets/highlight.min.js',
    '/static/github.min.css': '@highlightjs/cdn-assets/styles/github.min.css',
    '/static/github-dark.min.css': '@highlightjs/cdn-assets/styles/github-dark.min.css',
    '/static/markmap/d3.min.js': 'd3/dist/d3.min.js',
    '/static/markmap/markmap-view.min.js': 'markmap-view/dist/browser/index.js',
    '/static/markmap/markmap-lib.min.js': 'markmap-lib/dist/browser/index.iife.js',
    '/static/katex/katex.min.js': 'katex/dist/katex.min.js',
    '/static/katex/katex.min.css': 'katex/dist/katex.min.css'
  };
  match = urlPath.match(/^\/static\/katex\/fonts\/([\w-]+\.(?:woff2|woff|ttf))$/);
  if (match) return path.join(modules, 'katex', 'dist', 'fonts', match[1]);
  return site[urlPath] ? path.join(modules, site[urlPath]) : null;
}

const TYPES = { '.js': 'application/javascript', '.css': 'text/css', '.woff2': 'font/woff2', '.woff': 'font/woff', '.ttf': 'font/ttf' };

export async function startEngineMirror({ paceMs = 0, missing = [], trickle = [] } = {}) {
  const requests = [];
  const server = http.createServer((request, response) => {
    const urlPath = decodeURIComponent(new URL(request.url, 'http://mirror').pathname);
    requests.push(urlPath);
    if (trickle.includes(urlPath)) {
      response.writeHead(200, { 'content-length': 121727, 'content-type': 'application/javascript' });
      const drip = setInterval(() => { if (response.destroyed) clearInterval(drip); else response.write('x'); }, 100);
      response.on('close', () => clearInterval(drip));
      return;
    }
    const file = missing.includes(urlPath) ? null : mirrorFile(urlPath);
    if (!file || !fs.existsSync(file)) {
      response.writeHead(404, { 'content-type': 'text/plain' });
      response.end('not found');
      return;
    }
    const body = fs.readFileSync(file);
    response.writeHead(200, {
      'content-length': body.length, 'content-type': TYPES[path.extname(file)] || 'application/octet-stream',
      'access-control-allow-origin': '*'
    });
    if (!paceMs) {
      response.end(body);
      return;
    }
    let at = 0;
    const next = () => {
      if (response.destroyed) return;
      const piece = body.subarray(at, at + 65536);
      at += piece.length;
      if (at >= body.length) response.end(piece); else { response.write(piece); setTimeout(next, paceMs); }
    };
    next();
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    requests,
    close: () => new Promise((resolve) => { server.closeAllConnections(); server.close(resolve); })
  };
}

// Points the program's mirrors and site at the loopback mirror; gives back a function that undoes it.
export function useMirror(mirror) {
  const saved = {};
  for (const name of ['QUELTO_MIRROR_A_URL', 'QUELTO_MIRROR_B_URL', 'QUELTO_MIRROR_C_URL', 'QUELTO_SITE_URL']) {
    saved[name] = process.env[name];
    process.env[name] = mirror.origin;
  }
  return () => {
    for (const [name, value] of Object.entries(saved)) {
      if (value === undefined) delete process.env[name]; else process.env[name] = value;
    }
  };
}
