import { afterEach, expect, it, vi } from 'vitest';
import { fireEvent, render, screen } from '@testing-library/react';
import { DRAGGABLE_PROPERTY } from '../bridge/runtime';
import { AppRoot } from './AppRoot';

interface Posted {
  id: number;
  service: string;
  name: string;
}

// A shell that answers the version query and records everything else.
function fakeShell(version: { ok: boolean; value: unknown }) {
  const posted: Posted[] = [];
  window.webkit = {
    messageHandlers: {
      quorvalix: {
        postMessage(text: string) {
          const message = JSON.parse(text) as Posted;
          posted.push(message);
          if (message.name === 'GetLauncherVersion') {
            queueMicrotask(() => window.quorvalix._settle(message.id, version.ok, version.value));
          }
        },
      },
    },
  };
  return posted;
}

afterEach(() => {
  delete window.webkit;
  vi.restoreAllMocks();
});

it('shows the version from the back end and quits through the shell', async () => {
  const posted = fakeShell({ ok: true, value: '1.0.4' });
  render(<AppRoot />);

  expect(screen.getByRole('heading', { name: 'QUORVALIX' })).toBeInTheDocument();
  expect(await screen.findByText('v1.0.4')).toBeInTheDocument();

  fireEvent.click(screen.getByRole('button', { name: 'Close' }));
  expect(posted.at(-1)).toMatchObject({ service: 'runtime', name: 'Quit' });
});

it('marks the top strip as a drag area and its close button as not', async () => {
  fakeShell({ ok: true, value: '1.0.4' });
  render(<AppRoot />);
  await screen.findByText('v1.0.4');

  const value = (element: Element) => getComputedStyle(element).getPropertyValue(DRAGGABLE_PROPERTY).trim();
  expect(value(screen.getByTestId('titlebar'))).toBe('drag');
  expect(value(screen.getByRole('button', { name: 'Close' }))).toBe('no-drag');
});

it('renders without a version when the back end fails', async () => {
  const error = vi.spyOn(console, 'error').mockImplementation(() => {});
  fakeShell({ ok: false, value: 'no version' });
  render(<AppRoot />);

  await vi.waitFor(() => expect(error).toHaveBeenCalledWith(expect.any(String), 'no version'));
  expect(screen.getByRole('heading', { name: 'QUORVALIX' })).toBeInTheDocument();
  expect(screen.queryByText(/^v/)).not.toBeInTheDocument();
});
