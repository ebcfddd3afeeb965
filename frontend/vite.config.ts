/// <reference types="vitest/config" />
import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';

export default defineConfig({
  // The shell serves the page under app://main/, so asset URLs must be relative.
  base: './',
  plugins: [react()],
  test: {
    environment: 'jsdom',
    globals: true,
    setupFiles: ['./src/test-setup.ts'],
    include: ['src/**/*.test.{ts,tsx}'],
    // A guard against a hung test, not a speed check: on a machine shared by parallel builds a
    // test that renders pages can take several seconds.
    testTimeout: 30_000,
  },
});
