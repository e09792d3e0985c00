// The document both exports are tried on: local images beside it, in a folder with a space (with a
// fragment) and found by name below it, a table with a line break in a cell, and code.
import fs from 'node:fs';
import path from 'node:path';

// A 2x2 red PNG.
export const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEklEQVR4nGP4z8DAwMDAwMDAAAAe9gP9fMrDVgAAAABJRU5ErkJggg==', 'base64');

export const EXPORT_DOCUMENT = `# Exported notes

Words that stay searchable, with \`inline code\`.

![beside](dot.png) ![below](pics/dot%20two.png#top) ![by name](found.png)

| name | value |
| ---- | ----- |
| alpha | 1 |
| line<br>break | 2 |

\`\`\`
plain code block
\`\`\`
`;

// Writes the images the document shows into its folder.
export function writeExportImages(folder) {
  fs.writeFileSync(path.join(folder, 'dot.png'), PNG);
  fs.mkdirSync(path.join(folder, 'pics', 'deep'), { recursive: true });
  fs.writeFileSync(path.join(folder, 'pics', 'dot two.png'), PNG);
  fs.writeFileSync(path.join(folder, 'pics', 'deep', 'found.png'), PNG);
}
