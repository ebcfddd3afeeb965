// The bridge goes first so `window.quorvalix` exists before any component renders.
import './bridge/runtime';
import './theme/base.css';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { getEnvironment } from './bridge/shell';
import { AppRoot } from './chrome/AppRoot';
import { systemLanguages } from './i18n/languages';
import { initLocalisation } from './i18n/setup';

async function start() {
  // The web view shows the page only the first preferred language; the shell knows them all.
  let fromShell: readonly unknown[] | undefined;
  try {
    const environment = await getEnvironment();
    fromShell = environment.languages;
  } catch {
    fromShell = undefined; // outside the launcher: the view's own list
  }
  await initLocalisation(systemLanguages(fromShell, navigator));

  createRoot(document.getElementById('root')!).render(
    <StrictMode>
      <AppRoot />
    </StrictMode>,
  );
}

void start();
