// The texts that stand for numbers and times in every record: amounts, quantities and costs are exact
// decimal texts, times are UTC texts ("YYYY-MM-DDTHH:MM:SSZ"); neither is ever a JSON number.

export type DecimalText = string
export type UtcText = string
// A local calendar date or a report bound, "YYYY-MM-DD".
export type DateText = string
