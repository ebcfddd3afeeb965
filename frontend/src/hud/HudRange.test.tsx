import { fireEvent, render, screen } from '@testing-library/react';
import { expect, it, vi } from 'vitest';
import { HudRange } from './HudRange';

it('shows label and value with unit, and reports moves', () => {
  const onChange = vi.fn();
  const { container } = render(<HudRange label="VOLUME" defaultValue={30} onChange={onChange} />);
  expect(container.querySelector('.hud-range__head')).toHaveTextContent('VOLUME30%');
  fireEvent.change(screen.getByRole('slider'), { target: { value: '75' } });
  expect(onChange).toHaveBeenCalledWith(75);
  expect(container.querySelector('.hud-range__value')).toHaveTextContent('75%');
});

it('keeps its own value when defaultValue changes later', () => {
  const view = render(<HudRange defaultValue={10} />);
  view.rerender(<HudRange defaultValue={90} />);
  expect(screen.getByRole('slider')).toHaveValue('10');
});

it('compact: no head, the value inline', () => {
  const { container } = render(<HudRange compact unit=" px" defaultValue={4} min={0} max={8} disabled />);
  expect(container.firstElementChild).toHaveClass('hud-range', 'hud-range--compact', 'is-disabled');
  expect(container.querySelector('.hud-range__head')).toBeNull();
  expect(container.querySelector('.hud-range__value--inline')).toHaveTextContent('4 px');
  expect(screen.getByRole('slider')).toBeDisabled();
});
