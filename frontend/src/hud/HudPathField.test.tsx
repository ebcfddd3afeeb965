import { fireEvent, render, screen } from '@testing-library/react';
import { expect, it, vi } from 'vitest';
import { HudPathField } from './HudPathField';

it('shows the placeholder alone when there is no path and no browse action', () => {
  const { container } = render(<HudPathField value="" />);
  expect(container.querySelector('.hud-path__placeholder')).toHaveTextContent('Aucun dossier sélectionné');
  expect(container.querySelector('.hud-path__text')).toBeNull();
  expect(screen.queryByRole('button')).toBeNull();
});

it('shows the full path as its title and browses through the button', () => {
  const onBrowse = vi.fn();
  const path = 'C:\\Users\\a&b <x>\\Quorvalix';
  const { container } = render(<HudPathField value={path} onBrowse={onBrowse} />);
  const text = container.querySelector('.hud-path__text')!;
  expect(text).toHaveTextContent(path);
  expect(text).toHaveAttribute('title', path);
  fireEvent.click(screen.getByRole('button', { name: 'Choose a folder' }));
  expect(onBrowse).toHaveBeenCalledTimes(1);
});

it('disables the button and marks the field', () => {
  const onBrowse = vi.fn();
  const { container } = render(
    <HudPathField value="/x" onBrowse={onBrowse} disabled ariaLabel="Browse" placeholder="None" />,
  );
  expect(container.firstElementChild).toHaveClass('hud-path', 'is-disabled');
  expect(screen.getByRole('button', { name: 'Browse' })).toBeDisabled();
});
