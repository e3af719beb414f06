// Which of several requests of one kind is the latest: answers may arrive in any order, and a screen
// keeps only the answer of the request it started last. A request takes a ticket when it starts and asks
// at its end whether the ticket is still the latest.
export class LatestRequest {
  private issued = 0

  begin(): number {
    this.issued += 1
    return this.issued
  }

  isLatest(ticket: number): boolean {
    return ticket === this.issued
  }
}
