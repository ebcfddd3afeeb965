import { defineConfig } from 'vite';

// Builds the page that the shell's own test program loads; not part of the launcher.
export default defineConfig({
  root: 'shelltest',
  base: './',
  build: {
    outDir: '../dist-shelltest',
    emptyOutDir: true,
  },
});
