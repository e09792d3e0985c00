// The lint of ui/'s scripts: ESLint's recommended rules. Page scripts run in the browser as classic
// scripts; the bundle entries and the editor's files are modules that esbuild bundles.
import js from '@eslint/js';
import globals from 'globals';

export default [
  { ignores: ['node_modules/**'] },
  js.configs.recommended,
  {
    files: ['**/*.js'],
    languageOptions: { ecmaVersion: 2022, sourceType: 'script', globals: { ...globals.browser } },
    // A catch that only swallows a failure names it, as ES5 required; ESLint 8's default.
    rules: { 'no-unused-vars': ['error', { caughtErrors: 'none' }] }
  },
  {
    // An extension's entry runs inside the loader's function, which hands it the page SDK.
    files: ['extensions/**/*.js'],
    languageOptions: { globals: { quelto: 'readonly' } }
  },
  {
    files: ['bundles/**/*.js', 'editor/**/*.js'],
    languageOptions: { sourceType: 'module' }
  }
];
