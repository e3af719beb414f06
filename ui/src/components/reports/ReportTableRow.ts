// One row of a reports table, drawn by the table's `row` slot as a component of its own: when the list
// scrolls, the rows that stay in view keep their drawing, and only those coming into view are drawn. A row
// is drawn again when what its slot reads changes (a sale being cancelled, the language).
import { defineComponent, renderSlot, type PropType, type Slot } from 'vue'

// The table's `row` slot, whatever the type of its rows.
type RowSlot = (props: { row: never; index: number }) => unknown

export default defineComponent({
  name: 'ReportTableRow',
  props: {
    row: { type: null as unknown as PropType<unknown>, required: true },
    index: { type: Number, required: true },
    draw: { type: Function as PropType<RowSlot>, required: true },
  },
  setup(props) {
    return () => renderSlot({ row: props.draw as Slot }, 'row', { row: props.row, index: props.index })
  },
})
