import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { LauncherStateProvider } from '../bridge/LauncherStateProvider';
import { ChangelogPage } from '../pages/changelog/ChangelogPage';
import { HomePage } from '../pages/home/HomePage';
import { SettingsPage } from '../pages/settings/SettingsPage';
import { PresenceCounter } from '../presence/PresenceCounter';
import { LauncherUpdatePrompt } from '../update/LauncherUpdatePrompt';
import { AnimatedBackground } from './AnimatedBackground';
import { setHaloProperties } from './background';
import { ownMotion } from '../motion/motion';
import { LongWorkLiveRegion } from '../operation/LongWorkLiveRegion';
import { PadHint } from '../pad/PadHint';
import { ownPadNavigation } from '../pad/padNavigation';
import { PAGE_ORDER, type PageName } from './pages';
import { Sidebar } from './Sidebar';
import { WindowControls, dragArea } from './WindowControls';
import '../pages/pages.css';
import './AppRoot.css';

function CurrentPage({ page }: { page: PageName }) {
  switch (page) {
    case 'changelog':
      return <ChangelogPage />;
    case 'settings':
      return <SettingsPage />;
    default:
      return <HomePage />;
  }
}

export function AppRoot() {
  const [page, setPage] = useState<PageName>('home');
  const main = useRef<HTMLElement>(null);

  // The page's motion is owned for the page's whole life, and its root attributes are set before the
  // first paint, whichever animations happen to be on screen.
  useLayoutEffect(() => ownMotion(), []);

  // A pad (or the arrow keys) moves the focus; Start goes home and the shoulders step through the
  // sidebar's pages.
  useEffect(
    () =>
      ownPadNavigation({
        goHome: () => setPage('home'),
        switchPage: (step) =>
          setPage(
            (current) => PAGE_ORDER[(PAGE_ORDER.indexOf(current) + step + PAGE_ORDER.length) % PAGE_ORDER.length],
          ),
      }),
    [],
  );

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'F5') return;
      event.preventDefault();
      window.location.reload();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  return (
    <LauncherStateProvider>
      <div id="app">
        <div className="drag-region" style={dragArea} />
        <div className="titlebar-status">
          <PadHint />
          <LauncherUpdatePrompt />
          <PresenceCounter />
          <WindowControls />
        </div>
        <div className="app-layout">
          <Sidebar activePage={page} onNavigate={setPage} />
          <main className="app-content" ref={main}>
            {/* The halo reaches the home page's logo through custom properties of the main area. */}
            <AnimatedBackground area={main} onHalo={(halo) => setHaloProperties(main.current, halo)} />
            <div className="app-content-inner">
              {/* The key makes every change of page build the new one from scratch. */}
              <CurrentPage key={page} page={page} />
            </div>
          </main>
        </div>
      </div>
      <LongWorkLiveRegion />
    </LauncherStateProvider>
  );
}
