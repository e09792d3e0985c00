/* cmark-gfm with footnotes on, as the benchmark's peer: the command-line tool of this release has
   no switch for them. Reads standard input, writes the HTML to standard output. */
#include <stdio.h>
#include <stdlib.h>

/* The library's types are declared by hand and stay incomplete, since only pointers to them are
   passed. These declarations must agree with the library that is linked, because no header checks
   them. */
typedef struct cmark_parser cmark_parser;
typedef struct cmark_node cmark_node;
typedef struct cmark_syntax_extension cmark_syntax_extension;
typedef struct cmark_llist cmark_llist;

void cmark_gfm_core_extensions_ensure_registered(void);
cmark_syntax_extension *cmark_find_syntax_extension(const char *name);
cmark_parser *cmark_parser_new(int options);
int cmark_parser_attach_syntax_extension(cmark_parser *parser, cmark_syntax_extension *extension);
void cmark_parser_feed(cmark_parser *parser, const char *buffer, size_t len);
cmark_node *cmark_parser_finish(cmark_parser *parser);
cmark_llist *cmark_parser_get_syntax_extensions(cmark_parser *parser);
char *cmark_render_html(cmark_node *root, int options, cmark_llist *extensions);

/* Bit 13, that is 8192. It goes to both the parser and the renderer. */
enum { kFootnotes = 1 << 13 };

int main(void) {
  static const char *const extensions[] = {"table", "strikethrough", "autolink", "tasklist"};
  /* Registration has to come first, or the lookups by name below find nothing. */
  cmark_gfm_core_extensions_ensure_registered();
  cmark_parser *parser = cmark_parser_new(kFootnotes);
  for (size_t i = 0; i < sizeof extensions / sizeof *extensions; ++i) {
    cmark_syntax_extension *extension = cmark_find_syntax_extension(extensions[i]);
    /* Exit status 2 keeps a missing extension from passing as a run with fewer features. */
    if (!extension) return 2;
    cmark_parser_attach_syntax_extension(parser, extension);
  }
  char buffer[65536];
  /* The parser keeps its state between feeds, so a chunk may end in mid-line. */
  size_t read;
  while ((read = fread(buffer, 1, sizeof buffer, stdin)) > 0) cmark_parser_feed(parser, buffer, read);
  char *html = cmark_render_html(cmark_parser_finish(parser), kFootnotes, cmark_parser_get_syntax_extensions(parser));
  fputs(html, stdout);
  return 0;
}
