import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { cx } from './classNames';
import { HudAlert } from './HudAlert';
import { HudBadge } from './HudBadge';
import { HudCaptionBar } from './HudCaptionBar';
import { HudPanel } from './HudPanel';
import { HudTooltip } from './HudTooltip';

it('cx drops empty parts and joins with single spaces', () => {
  expect(cx('a', '', false, null, undefined, ' b ', 'c')).toBe('a b c');
});

describe('HudTooltip', () => {
  it('describes its anchor with a bubble of its placement', () => {
    render(
      <HudTooltip text="Settings" placement="right">
        <button type="button">gear</button>
      </HudTooltip>,
    );
    const bubble = screen.getByRole('tooltip');
    expect(bubble.className).toBe('hud-tooltip__bubble hud-tooltip__bubble--right');
    expect(screen.getByRole('button', { description: 'Settings' })).toBeInTheDocument();
    expect(bubble.parentElement).toHaveClass('hud-tooltip');
  });

  it('gives each bubble its own id', () => {
    render(
      <>
        <HudTooltip text="a">
          <button type="button">1</button>
        </HudTooltip>
        <HudTooltip text="b">
          <button type="button">2</button>
        </HudTooltip>
      </>,
    );
    const ids = screen.getAllByRole('tooltip').map((bubble) => bubble.id);
    expect(new Set(ids).size).toBe(2);
    expect(screen.getAllByRole('tooltip')[0]).toHaveClass('hud-tooltip__bubble--top');
  });
});

describe('HudCaptionBar, HudPanel, HudBadge', () => {
  it('caption bar parts and variant', () => {
    const { container } = render(
      <HudCaptionBar label="// ATTENTION" variant="warn" className="x">
        v1
      </HudCaptionBar>,
    );
    const root = container.firstElementChild!;
    expect(root.className).toBe('hud-captionbar hud-captionbar--warn x');
    expect([...root.children].map((child) => child.className)).toEqual([
      'hud-captionbar__label',
      'hud-captionbar__rule',
      'hud-captionbar__extra',
    ]);
  });

  it('panel with and without a header', () => {
    const view = render(
      <HudPanel eyebrow="// LOG" title="Changelog" headerExtra={<span>extra</span>} className="wide">
        body
      </HudPanel>,
    );
    const panel = view.container.firstElementChild!;
    expect(panel.className).toBe('hud-panel wide');
    expect(panel.querySelector('.hud-panel__eyebrow')).toHaveTextContent('// LOG');
    expect(screen.getByRole('heading', { level: 2, name: 'Changelog' })).toHaveClass('hud-panel__title');
    expect(panel.querySelector('.hud-panel__title-row')).toHaveTextContent('Changelogextra');
    view.rerender(<HudPanel>body</HudPanel>);
    expect(view.container.querySelector('.hud-panel__header')).toBeNull();
    expect(view.container.querySelector('.hud-panel__body')).toHaveTextContent('body');
  });

  it.each([
    [undefined, 'hud-badge hud-badge--ok'],
    ['warn' as const, 'hud-badge hud-badge--warn'],
    ['danger' as const, 'hud-badge hud-badge--danger'],
  ])('badge variant %s', (variant, classes) => {
    const { container } = render(<HudBadge variant={variant}>LIVE</HudBadge>);
    expect(container.firstElementChild!.className).toBe(classes);
  });
});

describe('HudAlert', () => {
  it.each([
    ['info' as const, 'hud-alert'],
    ['warn' as const, 'hud-alert hud-alert--warn'],
    ['danger' as const, 'hud-alert hud-alert--danger'],
  ])('%s: classes, icon, body and action', (variant, classes) => {
    const { container } = render(
      <HudAlert variant={variant} title="UPDATE" action={<button type="button">Go</button>}>
        text
      </HudAlert>,
    );
    const root = container.firstElementChild!;
    expect(root.className).toBe(classes);
    expect(root.firstElementChild?.tagName.toLowerCase()).toBe('svg');
    expect(root.querySelector('.hud-alert__title')).toHaveTextContent('UPDATE');
    expect(root.querySelector('.hud-alert__text')).toHaveTextContent('text');
    fireEvent.click(screen.getByRole('button', { name: 'Go' }));
    expect(root.lastElementChild).toHaveClass('hud-alert__action');
  });

  it('has no action area without an action', () => {
    const { container } = render(<HudAlert title="t">x</HudAlert>);
    expect(container.querySelector('.hud-alert__action')).toBeNull();
  });
});
